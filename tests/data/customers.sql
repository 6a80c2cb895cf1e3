-- A customers table in SQL that SQLite and PostgreSQL both read the same way: the tests
-- open it from a database file and from the PostgreSQL test server and compare.
CREATE TABLE customers (
  id integer PRIMARY KEY,
  name varchar(40) NOT NULL,
  city varchar(30),
  balance numeric(12, 2),
  since date
);
INSERT INTO customers VALUES
  (1, 'Ana Trujillo', 'México D.F.', 120.50, '2019-03-01'),
  (2, 'Bólido Comidas', 'Madrid', NULL, '2020-11-15'),
  (3, 'Chop-suey Chinese', 'Bern', 0, NULL),
  (4, 'Ernst Handel', 'Graz', 8.25, '2018-01-31'),
  (5, 'Frankenversand', NULL, -3.10, '2021-07-04'),
  (6, 'Königlich Essen', 'Brandenburg', 1500, '2017-05-20'),
  (7, 'Around the Horn', 'London', 42.42, '2022-02-02'),
  (8, 'Łódź Delikatesy', 'Łódź', 7, '2023-09-09');
