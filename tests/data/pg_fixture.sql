-- The PostgreSQL tests' own data (beside customers.sql), loaded by
-- scripts/pg-test-server.sh as the login role: one column of each kind of value.
CREATE TABLE kinds (
  id integer PRIMARY KEY,
  small smallint,
  big bigint,
  amount numeric(20, 4),
  price money,
  ratio real,
  measure double precision,
  flag boolean,
  day date,
  at_time time,
  stamp timestamp,
  stamp_tz timestamptz,
  label text,
  code char(4),
  uid uuid,
  raw bytea
);
INSERT INTO kinds VALUES
  (1, -32768, 9007199254740993, 12345678.9012, 1234.56, 1.5, 2.25, true, '1999-12-31', '13:45:30',
   '2024-02-29 08:30:15.25', '2024-02-29 08:30:15+00', 'Grüße, 日本, 😀', 'ab', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', '\x00ff10'),
  (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),
  (3, 7, -5, -0.0001, -0.99, -0.5, 1e300, false, '0100-01-01', '00:00:00', '1899-12-30 00:00:00',
   '1970-01-01 00:00:00+00', '', 'wxyz', '00000000-0000-0000-0000-000000000000', '\x');

-- Reading this function's result writes a row: the read-only transaction must refuse it.
CREATE TABLE reads (n integer);
CREATE FUNCTION note_read() RETURNS integer LANGUAGE sql VOLATILE AS
  $$ INSERT INTO reads VALUES (1) RETURNING n $$;

-- Written by the ListRefresh test only, which leaves it empty again.
CREATE TABLE refreshed (n integer);
