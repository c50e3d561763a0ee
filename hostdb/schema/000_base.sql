-- The host's database for development, tests and the demo (PostgreSQL 15).
-- Files of this folder load in name order into an empty database; each issue adds its own.
--
-- Packaged routines: Oracle's SCHEMA.PACKAGE.ROUTINE is schema.package__routine here, and
-- SCHEMA.ROUTINE is schema.routine. "Number" arguments are double precision, so that both
-- integer and floating-point parameters match without casts.
--
-- Tables that the host keeps per database session (Oracle temporary tables) are views over
-- tables that no application role can reach; a session sees, inserts and deletes only its own
-- rows (see 010_framework.sql).

SET client_min_messages = warning;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velka_user') THEN
        CREATE ROLE velka_user NOLOGIN;
    END IF;
END
$$;

CREATE SCHEMA IF NOT EXISTS velka;
CREATE SCHEMA IF NOT EXISTS velka_fis;
CREATE SCHEMA IF NOT EXISTS velka_fin;
CREATE SCHEMA IF NOT EXISTS velka_ven;
CREATE SCHEMA IF NOT EXISTS velka_mat;
CREATE SCHEMA IF NOT EXISTS velka_fro;
CREATE SCHEMA IF NOT EXISTS velka_rh;
CREATE SCHEMA IF NOT EXISTS velka_nfe;
CREATE SCHEMA IF NOT EXISTS velka_pcp;

-- The application role works on everything of the product, also on what later files create.
DO $$
DECLARE
    s text;
BEGIN
    FOREACH s IN ARRAY ARRAY['velka', 'velka_fis', 'velka_fin', 'velka_ven', 'velka_mat',
                             'velka_fro', 'velka_rh', 'velka_nfe', 'velka_pcp'] LOOP
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO velka_user', s);
        EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT ALL ON TABLES TO velka_user', s);
        EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT ALL ON SEQUENCES TO velka_user', s);
        EXECUTE format('ALTER DEFAULT PRIVILEGES IN SCHEMA %I GRANT EXECUTE ON ROUTINES TO velka_user', s);
    END LOOP;
END
$$;

-- Oracle's one-row table, for statements written "FROM DUAL".
CREATE OR REPLACE VIEW public.dual AS SELECT CAST('X' AS varchar(1)) AS dummy;
GRANT SELECT ON public.dual TO PUBLIC;
