-- Taxpayer-registry look-ups, the registry check of the orders' customers, the postal-code
-- look-up, the password confirmation and the Visilog route service: the tables they read and
-- write and the installation's settings of the services.

-- The company's state and its e-document parameters -----------------------------------------
ALTER TABLE velka_fis.empresa
    ADD COLUMN IF NOT EXISTS cgc varchar(20),
    ADD COLUMN IF NOT EXISTS uf  varchar(2);

-- mensageiro: 'M' the e-document manager's HTTP API with its headers and basic authentication,
-- 'N' the state's NF-e web service directly (certificate and addresses of nfeConfig.ini), any
-- other value the manager's API without authentication.
CREATE TABLE IF NOT EXISTS velka_nfe.parametros (
    codigo_empresa      numeric(6) PRIMARY KEY REFERENCES velka_fis.empresa,
    edoc_host           varchar(200),
    edoc_porta          varchar(10),
    edoc_grupo          varchar(60),
    edoc_usuario        varchar(60),
    edoc_senha          varchar(60),
    mensageiro          varchar(1),
    caminho_certificado varchar(400),
    senha_certificado   varchar(60)
);

-- Registry replies of the last day, by the CNPJ as it was asked and the state.
CREATE TABLE IF NOT EXISTS velka.cache_cadastro (
    cnpj varchar(20) NOT NULL,
    uf   varchar(2)  NOT NULL,
    xml  varchar(4000),
    data timestamp(0) NOT NULL DEFAULT LOCALTIMESTAMP(0)
);
CREATE INDEX IF NOT EXISTS cache_cadastro_cnpj ON velka.cache_cadastro (cnpj, uf);

-- Customer occurrences and block history ----------------------------------------------------
CREATE SEQUENCE IF NOT EXISTS velka_fin.sq_ocorrencia_cliente;
CREATE TABLE IF NOT EXISTS velka_fin.ocorrencia_cliente (
    sequencial_ocorrencia_cliente numeric(10) PRIMARY KEY,
    codigo_cliente                numeric(10) NOT NULL,
    data                          timestamp(0),
    tipo_consulta                 varchar(1),
    tipo_ocorrencia               numeric(2),
    historico                     varchar(4000),
    data_criacao                  timestamp(0),
    usuario                       varchar(128),
    nome_arquivo                  varchar(200),
    arquivo                       text
);

CREATE SEQUENCE IF NOT EXISTS velka_fin.sq_historico_bloqueio_cliente;
CREATE TABLE IF NOT EXISTS velka_fin.historico_bloqueio_cliente (
    id_historico_bloqueio numeric(10) PRIMARY KEY,
    data                  timestamp(0),
    motivo                varchar(200),
    tipo                  varchar(1),
    codigo_cliente        numeric(10) NOT NULL,
    usuario               varchar(128),
    tipo_motivo           numeric(3)
);

-- Cities and postal codes -------------------------------------------------------------------
-- The city table of the trip operations (045) is keyed by codigo_cidade; the postal-code look-up
-- writes id_cidade and codigo (both its new id) and descricao, so the key follows id_cidade.
CREATE SEQUENCE IF NOT EXISTS velka_fin.sq_cidade;
CREATE TABLE IF NOT EXISTS velka_fin.cidade (
    codigo_cidade numeric(10) PRIMARY KEY
);
ALTER TABLE velka_fin.cidade
    ADD COLUMN IF NOT EXISTS id_cidade             numeric(10),
    ADD COLUMN IF NOT EXISTS codigo                numeric(10),
    ADD COLUMN IF NOT EXISTS descricao             varchar(100),
    ADD COLUMN IF NOT EXISTS nome                  varchar(60),
    ADD COLUMN IF NOT EXISTS uf                    varchar(2),
    ADD COLUMN IF NOT EXISTS codigo_municipio_ibge numeric(7);
CREATE UNIQUE INDEX IF NOT EXISTS cidade_id_cidade ON velka_fin.cidade (id_cidade);
CREATE INDEX IF NOT EXISTS cidade_uf_descricao ON velka_fin.cidade (uf, descricao);

CREATE OR REPLACE FUNCTION velka_fin.cidade_chaves() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.codigo_cidade := COALESCE(NEW.codigo_cidade, NEW.id_cidade);
    NEW.id_cidade := COALESCE(NEW.id_cidade, NEW.codigo_cidade);
    NEW.descricao := COALESCE(NEW.descricao, NEW.nome);
    NEW.nome := COALESCE(NEW.nome, NEW.descricao);
    RETURN NEW;
END $$;
DROP TRIGGER IF EXISTS cidade_chaves ON velka_fin.cidade;
CREATE TRIGGER cidade_chaves BEFORE INSERT ON velka_fin.cidade
    FOR EACH ROW EXECUTE FUNCTION velka_fin.cidade_chaves();

CREATE TABLE IF NOT EXISTS velka_fin.cep (
    cep           varchar(9) PRIMARY KEY,          -- 00000-000
    logradouro    varchar(200),
    codigo_cidade numeric(10),                       -- velka_fin.cidade.id_cidade
    bairro        varchar(100)
);

-- Who may release orders without the registry check, by database login.
ALTER TABLE velka_rh.funcionario
    ADD COLUMN IF NOT EXISTS username                   varchar(128),
    ADD COLUMN IF NOT EXISTS libera_pedido_sem_sintegra numeric(1);

-- The installation's settings of the services (the configuration table's one row):
-- url_ws_visilog        scheme and host of the Visilog route service ("https://host:port")
-- (its target namespace is registered at load: [visilog] namespace of R40718_KP63925.ini)
-- conta_ws_visilog      the Visilog account number, local_ws_visilog its three-digit local code
-- url_ws_cep            scheme and host of the postal-code service, token_ws_cep its access token
ALTER TABLE velka.config_velka
    ADD COLUMN IF NOT EXISTS url_ws_visilog       varchar(200),
    ADD COLUMN IF NOT EXISTS conta_ws_visilog     numeric(10),
    ADD COLUMN IF NOT EXISTS local_ws_visilog     varchar(3),
    ADD COLUMN IF NOT EXISTS url_ws_cep           varchar(200),
    ADD COLUMN IF NOT EXISTS token_ws_cep         varchar(200);

GRANT USAGE ON SCHEMA velka_nfe, velka_rh TO velka_user;
GRANT ALL ON ALL TABLES IN SCHEMA velka, velka_fis, velka_fin, velka_nfe, velka_rh TO velka_user;
GRANT ALL ON ALL SEQUENCES IN SCHEMA velka_fin TO velka_user;
