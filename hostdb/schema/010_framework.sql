-- Tables and services of the host bridge and shared framework.

-- Rows the host keeps per database session (Oracle temporary tables) live in velka_sessao, a
-- schema on which nobody but its owner has any right; each is reached through a view in the
-- product's schema that shows, inserts and deletes only the calling session's rows. A session is
-- its backend pid together with the backend's start time, so a pid the server hands out again
-- never sees the rows that an ended session left behind.
-- Every view takes the session's key once per statement (a scalar subquery: the statement's first
-- step), in its rows' condition and, through a rule, in the rows it inserts: the function costs
-- about 6 µs a call, and called once per row (the condition, the column's default) it made an
-- insert of 100,000 key rows take 1.5 s against 0.35 s for the table's own.
CREATE SCHEMA IF NOT EXISTS velka_sessao;
REVOKE ALL ON SCHEMA velka_sessao FROM PUBLIC;

-- The calling session's key; the server's own figures, which no client can set.
CREATE OR REPLACE FUNCTION velka.id_sessao() RETURNS text
LANGUAGE sql STABLE PARALLEL RESTRICTED AS $$
    SELECT pg_backend_pid() || '@' || to_char(a.backend_start AT TIME ZONE 'UTC', 'YYYYMMDDHH24MISSUS')
      FROM pg_stat_get_activity(pg_backend_pid()) a
$$;

-- Session parameters the host writes before handing its connection to the library.
CREATE TABLE IF NOT EXISTS velka_sessao.velka_session (
    sessao  text NOT NULL DEFAULT velka.id_sessao(),
    name    varchar(200),
    c_value varchar(4000),
    n_value numeric
);
CREATE INDEX IF NOT EXISTS velka_session_sessao ON velka_sessao.velka_session (sessao);
CREATE OR REPLACE VIEW velka.velka_session AS
    SELECT name, c_value, n_value FROM velka_sessao.velka_session
     WHERE sessao = (SELECT velka.id_sessao())
    WITH CASCADED CHECK OPTION;
CREATE OR REPLACE RULE velka_session_insere AS ON INSERT TO velka.velka_session DO INSTEAD
    INSERT INTO velka_sessao.velka_session (sessao, name, c_value, n_value)
    VALUES ((SELECT velka.id_sessao()), NEW.name, NEW.c_value, NEW.n_value);

-- Lists of selected values that reach SQL through "IN (SELECT ... WHERE CHAVE = n)".
CREATE TABLE IF NOT EXISTS velka_sessao.clausula_in (
    sessao   text NOT NULL DEFAULT velka.id_sessao(),
    chave    integer NOT NULL,
    numero   numeric,
    data     timestamp(0),
    caracter varchar(4000)
);
CREATE INDEX IF NOT EXISTS clausula_in_chave ON velka_sessao.clausula_in (sessao, chave);
CREATE OR REPLACE VIEW velka.clausula_in AS
    SELECT chave, numero, data, caracter FROM velka_sessao.clausula_in
     WHERE sessao = (SELECT velka.id_sessao())
    WITH CASCADED CHECK OPTION;
CREATE OR REPLACE RULE clausula_in_insere AS ON INSERT TO velka.clausula_in DO INSTEAD
    INSERT INTO velka_sessao.clausula_in (sessao, chave, numero, data, caracter)
    VALUES ((SELECT velka.id_sessao()), NEW.chave, NEW.numero, NEW.data, NEW.caracter);

-- The product's configuration: one row, one column per setting (later files add columns).
CREATE TABLE IF NOT EXISTS velka.config_velka (
    id integer PRIMARY KEY DEFAULT 1 CHECK (id = 1)
);
INSERT INTO velka.config_velka (id) VALUES (1) ON CONFLICT DO NOTHING;

CREATE TABLE IF NOT EXISTS velka_fis.empresa (
    codigo_empresa numeric(6) PRIMARY KEY,
    razao_social   varchar(60) NOT NULL,
    nome_fantasia  varchar(60)
);

-- Which companies a login may work with; a login without rows may work with every company.
CREATE TABLE IF NOT EXISTS velka.usuario_empresa (
    usuario        varchar(128) NOT NULL,
    codigo_empresa numeric(6) NOT NULL REFERENCES velka_fis.empresa,
    PRIMARY KEY (usuario, codigo_empresa)
);

-- Accounting inconsistencies: the host's accounting records them for the session while it
-- works (inconsistencia_sessao); grava_inconsistencia lists them in inconsistencia_contabilizacao.
CREATE TABLE IF NOT EXISTS velka_sessao.inconsistencia_sessao (
    sessao         text NOT NULL DEFAULT velka.id_sessao(),
    codigo_empresa numeric(6),
    data           timestamp(0),
    chave          varchar(100),
    especie        varchar(60),
    documento      varchar(60),
    descricao_erro varchar(4000)
);
CREATE INDEX IF NOT EXISTS inconsistencia_sessao_sessao ON velka_sessao.inconsistencia_sessao (sessao);
CREATE OR REPLACE VIEW velka_fis.inconsistencia_sessao AS
    SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
      FROM velka_sessao.inconsistencia_sessao
     WHERE sessao = (SELECT velka.id_sessao())
    WITH CASCADED CHECK OPTION;
CREATE OR REPLACE RULE inconsistencia_sessao_insere AS ON INSERT TO velka_fis.inconsistencia_sessao
    DO INSTEAD
    INSERT INTO velka_sessao.inconsistencia_sessao
           (sessao, codigo_empresa, data, chave, especie, documento, descricao_erro)
    VALUES ((SELECT velka.id_sessao()), NEW.codigo_empresa, NEW.data, NEW.chave, NEW.especie,
            NEW.documento, NEW.descricao_erro);

-- The list keeps the columns of the session's records.
CREATE TABLE IF NOT EXISTS velka_sessao.inconsistencia_contabilizacao (
    LIKE velka_sessao.inconsistencia_sessao INCLUDING DEFAULTS INCLUDING CONSTRAINTS
);
CREATE INDEX IF NOT EXISTS inconsistencia_contabilizacao_sessao
    ON velka_sessao.inconsistencia_contabilizacao (sessao);
CREATE OR REPLACE VIEW velka_fis.inconsistencia_contabilizacao AS
    SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
      FROM velka_sessao.inconsistencia_contabilizacao
     WHERE sessao = (SELECT velka.id_sessao())
    WITH CASCADED CHECK OPTION;
CREATE OR REPLACE RULE inconsistencia_contabilizacao_insere
    AS ON INSERT TO velka_fis.inconsistencia_contabilizacao
    DO INSTEAD
    INSERT INTO velka_sessao.inconsistencia_contabilizacao
           (sessao, codigo_empresa, data, chave, especie, documento, descricao_erro)
    VALUES ((SELECT velka.id_sessao()), NEW.codigo_empresa, NEW.data, NEW.chave, NEW.especie,
            NEW.documento, NEW.descricao_erro);

-- The tables of an earlier layout, keyed by the pid alone and open to the application role.
DROP TABLE IF EXISTS velka.velka_session_dados, velka.clausula_in_dados,
    velka_fis.inconsistencia_sessao_dados, velka_fis.inconsistencia_contabilizacao_dados;

-- Telephones of the host's entities (customers, carriers...), in order of preference.
CREATE TABLE IF NOT EXISTS velka_fin.entidade_telefone (
    id_entidade numeric(10) NOT NULL,
    sequencia   integer NOT NULL DEFAULT 1,
    telefone    varchar(30) NOT NULL,
    PRIMARY KEY (id_entidade, sequencia)
);

-- Services ------------------------------------------------------------------------------------

-- The session's national-language settings: day/month/year dates.
CREATE OR REPLACE PROCEDURE velka.set_nls_parameters()
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('datestyle', 'ISO, DMY', false);
END
$$;

-- The session's current company.
CREATE OR REPLACE PROCEDURE velka.pkg_velka__set_empresa(p_codigo_empresa double precision)
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('velka.empresa', CAST(CAST(p_codigo_empresa AS numeric) AS text), false);
END
$$;

-- NULL until the session has set one.
CREATE OR REPLACE FUNCTION velka.pkg_velka__get_empresa() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT CAST(NULLIF(current_setting('velka.empresa', true), '') AS numeric)
$$;

-- 1 when the session's login may work with the company, else 0.
CREATE OR REPLACE FUNCTION velka.permissao_empresa(p_codigo_empresa double precision) RETURNS integer
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT CASE
             WHEN NOT EXISTS (SELECT 1 FROM velka.usuario_empresa u WHERE u.usuario = session_user) THEN 1
             WHEN EXISTS (SELECT 1 FROM velka.usuario_empresa u
                           WHERE u.usuario = session_user
                             AND u.codigo_empresa = p_codigo_empresa) THEN 1
             ELSE 0
           END
$$;

-- The digits of a text, in order.
CREATE OR REPLACE FUNCTION velka.so_numero(p_texto text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
    SELECT regexp_replace(p_texto, '[^0-9]', '', 'g')
$$;

-- The entity's first telephone; the second argument is kept for the callers and not used. The
-- entity id comes in the key's own type, so that the key's index finds the row.
DROP FUNCTION IF EXISTS velka_ven.pkg_entidade__telefone_entidade(double precision, text);
CREATE OR REPLACE FUNCTION velka_ven.pkg_entidade__telefone_entidade(p_id_entidade numeric,
                                                                    p_tipo text) RETURNS text
LANGUAGE sql STABLE AS $$
    SELECT t.telefone FROM velka_fin.entidade_telefone t
     WHERE t.id_entidade = p_id_entidade
     ORDER BY t.sequencia
     LIMIT 1
$$;

-- The user's message for an error text of the database or its driver: a message raised by an
-- application rule as it stands, the usual constraint failures in words, anything else the
-- first line without the driver's decorations.
CREATE OR REPLACE FUNCTION velka.pkg_erro__mensagem_erro(p_erro text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    t text := coalesce(p_erro, '');
    m text[];
BEGIN
    -- psqlODBC appends this line to every server error.
    t := regexp_replace(t, ';?\s*Error while executing the query\s*$', '');
    t := btrim(t, E' \t\r\n');
    -- Oracle application errors (ORA-20000 .. ORA-20999): the text after the code.
    m := regexp_match(t, 'ORA-20[0-9]{3}: ([^\n]*)');
    IF m IS NOT NULL THEN
        RETURN btrim(m[1]);
    END IF;
    IF t ~ 'ORA-00001|duplicate key value' THEN
        RETURN 'Registro já cadastrado.';
    END IF;
    IF t ~ 'ORA-02292|violates foreign key constraint .* on table .*\n?.*is still referenced|is still referenced' THEN
        RETURN 'Registro possui dependências e não pode ser excluído.';
    END IF;
    IF t ~ 'ORA-02291|violates foreign key constraint' THEN
        RETURN 'Registro relacionado não encontrado.';
    END IF;
    m := regexp_match(t, 'null value in column "([^"]+)"');
    IF m IS NOT NULL THEN
        RETURN 'Campo obrigatório não informado: ' || upper(m[1]) || '.';
    END IF;
    IF t ~ 'ORA-01400' THEN
        RETURN 'Campo obrigatório não informado.';
    END IF;
    IF t ~ 'ORA-12899|value too long' THEN
        RETURN 'Valor maior que o tamanho do campo.';
    END IF;
    IF t ~ 'ORA-00060|deadlock detected' THEN
        RETURN 'Registro em uso por outro usuário. Tente novamente.';
    END IF;
    -- Anything else: the first line, without "ERROR:" or "ORA-nnnnn:".
    t := split_part(t, E'\n', 1);
    t := regexp_replace(t, '^(ERROR|ERRO):\s*', '');
    t := regexp_replace(t, '^ORA-[0-9]{5}:\s*', '');
    RETURN btrim(t);
END
$$;

-- Lists the session's accounting inconsistencies.
CREATE OR REPLACE PROCEDURE velka_fis.pkg_inconsistencia_contabil__grava_inconsistencia()
LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO velka_fis.inconsistencia_contabilizacao
           (codigo_empresa, data, chave, especie, documento, descricao_erro)
    SELECT codigo_empresa, data, chave, especie, documento, descricao_erro
      FROM velka_fis.inconsistencia_sessao;
END
$$;

-- Forgets the session's accounting inconsistencies.
CREATE OR REPLACE PROCEDURE velka_fis.pkg_inconsistencia_contabil__zera_inconsistencia()
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM velka_fis.inconsistencia_sessao;
END
$$;

-- Route undo and load-list renumbering work on the route tables and are defined with them;
-- until then they refuse, so that nothing reports an undo that did not happen.
DO $$
BEGIN
    IF to_regprocedure('velka_ven.pkg_romaneio__desfazer_roteirizados(double precision)') IS NULL THEN
        EXECUTE $p$
            CREATE PROCEDURE velka_ven.pkg_romaneio__desfazer_roteirizados(p_id_retorno_roteirizador double precision)
            LANGUAGE plpgsql AS $b$
            BEGIN
                RAISE EXCEPTION 'desfazer_roteirizados: route tables not installed';
            END
            $b$;
        $p$;
    END IF;
    IF to_regprocedure('velka_ven.pkg_romaneio__ajusta_sequencia_pedidos(double precision)') IS NULL THEN
        EXECUTE $p$
            CREATE PROCEDURE velka_ven.pkg_romaneio__ajusta_sequencia_pedidos(p_sequencial_romaneio double precision)
            LANGUAGE plpgsql AS $b$
            BEGIN
                RAISE EXCEPTION 'ajusta_sequencia_pedidos: route tables not installed';
            END
            $b$;
        $p$;
    END IF;
END
$$;

GRANT ALL ON ALL TABLES IN SCHEMA velka, velka_fis, velka_fin, velka_ven TO velka_user;
GRANT EXECUTE ON ALL ROUTINES IN SCHEMA velka, velka_fis, velka_fin, velka_ven TO velka_user;
