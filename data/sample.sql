-- The sample list database of the demo, the command-line tour and the examples.
-- Every name, city and product here is made up. The rows are generated from the small
-- lists below by recursive queries, so the result is the same on every run; build it
-- with the tools (they refuse to overwrite an existing file) or with:
--   sqlite3 sample.sqlite < data/sample.sql

BEGIN;

CREATE TABLE Countries (
  Country VARCHAR(40) PRIMARY KEY
);

INSERT INTO Countries (Country) VALUES
  ('Brightland'), ('Coralia'), ('Dunmere'), ('Estovia'), ('Fjordheim'),
  ('Galvessa'), ('Holmgard'), ('Istria Nova'), ('Jadeport'), ('Kestrelia');

CREATE TABLE Cities (
  CityNo INTEGER PRIMARY KEY,
  City VARCHAR(40) NOT NULL,
  Country VARCHAR(40) NOT NULL REFERENCES Countries (Country)
);

INSERT INTO Cities (CityNo, City, Country) VALUES
  (0, 'Ambervale', 'Brightland'),   (1, 'Bellmoor', 'Brightland'),
  (2, 'Corallo', 'Coralia'),        (3, 'Saint-Ézéchiel', 'Coralia'),
  (4, 'Dunhollow', 'Dunmere'),      (5, 'Eastwick Cross', 'Dunmere'),
  (6, 'Estrava', 'Estovia'),        (7, 'Łomnik', 'Estovia'),
  (8, 'Fjellbu', 'Fjordheim'),      (9, 'Øyvik', 'Fjordheim'),
  (10, 'Galvero', 'Galvessa'),      (11, 'San Quirón', 'Galvessa'),
  (12, 'Holmby', 'Holmgard'),       (13, 'Kirkesund', 'Holmgard'),
  (14, 'Nova Pietra', 'Istria Nova'), (15, 'Vallombra', 'Istria Nova'),
  (16, 'Jade Harbour', 'Jadeport'), (17, 'Lanternhill', 'Jadeport'),
  (18, 'Kestrel Falls', 'Kestrelia'), (19, 'Müllerbach', 'Kestrelia');

CREATE TABLE Customers (
  CustomerID INTEGER PRIMARY KEY,
  Name VARCHAR(60),
  City VARCHAR(40),
  Country VARCHAR(40) REFERENCES Countries (Country),
  Joined DATE
);

WITH RECURSIVE
  firsts(i, v) AS (VALUES
    (0, 'Anna'), (1, 'Bruno'), (2, 'Clara'), (3, 'Dario'), (4, 'Elena'), (5, 'Fabio'),
    (6, 'Greta'), (7, 'Hugo'), (8, 'Irene'), (9, 'José'), (10, 'Karin'), (11, 'Luca'),
    (12, 'Marta'), (13, 'Nils'), (14, 'Olga'), (15, 'Pietro'), (16, 'Quinn'), (17, 'Rosa'),
    (18, 'Søren'), (19, 'Tomás'), (20, 'Ulla'), (21, 'Vera'), (22, 'Walter'), (23, 'Ximena'),
    (24, 'Yusuf'), (25, 'Zoë'), (26, 'Łukasz'), (27, 'Ágota'), (28, 'Émile'), (29, 'Ingrid'),
    (30, 'anna'), (31, 'Björn')),
  lasts(i, v) AS (VALUES
    (0, 'Abbott'), (1, 'Brenner'), (2, 'Castellan'), (3, 'Dvořák'), (4, 'Ekström'),
    (5, 'Ferrando'), (6, 'Galloway'), (7, 'Halvorsen'), (8, 'Iversen'), (9, 'Jansky'),
    (10, 'Kowalczyk'), (11, 'Lindqvist'), (12, 'Moretti'), (13, 'Núñez'), (14, 'Oakley'),
    (15, 'Petrov'), (16, 'Quarles'), (17, 'Rinaldi'), (18, 'Sørensen'), (19, 'Thornbury'),
    (20, 'Ursini'), (21, 'Vasquez'), (22, 'Whitlock'), (23, 'Xanthos'), (24, 'Yilmaz'),
    (25, 'Zanetti'), (26, 'Çelik'), (27, 'Øvergård'), (28, 'Ólafsdóttir'), (29, 'van Dam'),
    (30, 'O''Neill'), (31, 'MacLeod'), (32, 'de la Cruz'), (33, 'Bianchi'), (34, 'Ferreira'),
    (35, 'Gruber'), (36, 'Horvat'), (37, 'Müller')),
  seq(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM seq WHERE n < 3000)
INSERT INTO Customers (CustomerID, Name, City, Country, Joined)
SELECT
  n,
  CASE WHEN n % 97 = 0 THEN NULL
       ELSE (SELECT v FROM firsts WHERE i = (n * 7) % 32) || ' ' ||
            (SELECT v FROM lasts WHERE i = (n * 5 + n / 32) % 38) END,
  CASE WHEN n % 89 = 0 THEN NULL ELSE (SELECT City FROM Cities WHERE CityNo = (n * 3) % 20) END,
  CASE WHEN n % 89 = 0 THEN NULL ELSE (SELECT Country FROM Cities WHERE CityNo = (n * 3) % 20) END,
  date('2012-01-01', '+' || ((n * 37) % 4380) || ' days')
FROM seq;

CREATE TABLE Products (
  ProductID INTEGER PRIMARY KEY,
  Name VARCHAR(60) NOT NULL,
  Price MONEY,
  Added DATE
);

WITH RECURSIVE
  adjectives(i, v) AS (VALUES
    (0, 'Amber'), (1, 'Brass'), (2, 'Cedar'), (3, 'Dusky'), (4, 'Emerald'), (5, 'Foldable'),
    (6, 'Granite'), (7, 'Hazel'), (8, 'Indigo'), (9, 'Juniper'), (10, 'Kraft'), (11, 'Linen'),
    (12, 'Marble'), (13, 'Nordic'), (14, 'Olive'), (15, 'Pewter'), (16, 'Quartz'), (17, 'Rustic'),
    (18, 'Slate'), (19, 'Teak')),
  nouns(i, v) AS (VALUES
    (0, 'Lamp'), (1, 'Bench'), (2, 'Bowl'), (3, 'Clock'), (4, 'Desk'), (5, 'Easel'),
    (6, 'Frame'), (7, 'Globe'), (8, 'Hook'), (9, 'Jar'), (10, 'Kettle'), (11, 'Ladder'),
    (12, 'Mirror'), (13, 'Notebook'), (14, 'Ottoman'), (15, 'Planter'), (16, 'Rug'),
    (17, 'Shelf'), (18, 'Teapot'), (19, 'Vase'), (20, 'Wardrobe'), (21, 'Stool'),
    (22, 'Crate'), (23, 'Tray'), (24, 'Candle')),
  seq(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM seq WHERE n < 499)
INSERT INTO Products (ProductID, Name, Price, Added)
SELECT
  n + 1,
  (SELECT v FROM adjectives WHERE i = n % 20) || ' ' || (SELECT v FROM nouns WHERE i = (n / 20) % 25),
  ((n * 7919) % 20000 + 99) / 100.0,
  date('2018-03-01', '+' || ((n * 53) % 2400) || ' days')
FROM seq;

CREATE VIEW CustomersByName AS
  SELECT CustomerID, Name, City, Country FROM Customers WHERE Name IS NOT NULL ORDER BY Name;

COMMIT;
