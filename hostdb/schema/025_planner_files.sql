-- What the PathFind, Roadnet and Visilog planner files and the initial loads read beyond the
-- sales tables: product families, groups and materials, the product columns of the product and
-- order files, the customers' registration types, the representatives' company names and the
-- fleet's denominations, plate states and capacities.
--
-- The fleet tables belong to the route returns (030), which run after this file: they are made
-- here with IF NOT EXISTS and the same columns, and 030 leaves them as they are.

-- Families, groups and materials ----------------------------------------------------------------

CREATE TABLE IF NOT EXISTS velka_mat.familia (
    codigo_familia numeric(10) PRIMARY KEY,
    nome           varchar(60) NOT NULL
);

-- A group belongs to one family; only active groups (ativo = 1) are offered.
CREATE TABLE IF NOT EXISTS velka_mat.grupo (
    codigo_grupo   numeric(10) PRIMARY KEY,
    codigo_familia numeric(10) NOT NULL REFERENCES velka_mat.familia,
    nome           varchar(60) NOT NULL,
    ativo          numeric(1) DEFAULT 1
);

CREATE TABLE IF NOT EXISTS velka_mat.material (
    codigo_material numeric(10) PRIMARY KEY,
    descricao       varchar(100),
    codigo_familia  numeric(10) REFERENCES velka_mat.familia,
    codigo_grupo    numeric(10) REFERENCES velka_mat.grupo
);

-- Products: the material they are made of, the product line, units per box and the weight class
-- ('CCO' carcasses, whose weight the planner counts apart). SITUACAO 0 is an active product.
ALTER TABLE velka_ven.produto
    ADD COLUMN IF NOT EXISTS codigo_material    numeric(10),
    ADD COLUMN IF NOT EXISTS sequencial_linha   numeric(10),
    ADD COLUMN IF NOT EXISTS quantidade_caixa   numeric(10, 2),
    ADD COLUMN IF NOT EXISTS tipo_classificacao varchar(3);
DO $$
BEGIN
    IF (SELECT data_type FROM information_schema.columns
         WHERE table_schema = 'velka_ven' AND table_name = 'produto'
           AND column_name = 'situacao') <> 'numeric' THEN
        ALTER TABLE velka_ven.produto ALTER COLUMN situacao DROP DEFAULT;
        ALTER TABLE velka_ven.produto ALTER COLUMN situacao TYPE numeric(1)
            USING CASE WHEN situacao IS NULL THEN NULL
                       WHEN situacao IN ('A', '0') THEN 0 ELSE 1 END;
    END IF;
END $$;
ALTER TABLE velka_ven.produto ALTER COLUMN situacao SET DEFAULT 0;
CREATE INDEX IF NOT EXISTS produto_material ON velka_ven.produto (codigo_material);

-- Customers ------------------------------------------------------------------------------------

-- The registration type's code goes to PathFind as the customer's channel.
CREATE TABLE IF NOT EXISTS velka_fin.tipo_cadastro (
    id_tipo_cadastro numeric(10) PRIMARY KEY,
    codigo           varchar(10) NOT NULL,
    descricao        varchar(60)
);

-- SITUACAO 'A': an active customer.
ALTER TABLE velka_fin.cliente
    ADD COLUMN IF NOT EXISTS id_tipo_cadastro numeric(10),
    ADD COLUMN IF NOT EXISTS situacao         varchar(1) DEFAULT 'A';

ALTER TABLE velka_fin.representante
    ADD COLUMN IF NOT EXISTS razao_social varchar(60);

-- Fleet --------------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS velka_fro.modelo (
    codigo_modelo numeric(10) PRIMARY KEY,
    descricao     varchar(60)
);

CREATE TABLE IF NOT EXISTS velka_fro.proprietario (
    codigo_proprietario numeric(10) PRIMARY KEY,
    descricao           varchar(100),
    cnpj_cpf            varchar(20)
);

-- What kind of vehicle a piece of equipment is ("Truck", "Toco", ...).
CREATE TABLE IF NOT EXISTS velka_fro.denominacao (
    codigo_denominacao numeric(10) PRIMARY KEY,
    descricao          varchar(60)
);

CREATE TABLE IF NOT EXISTS velka_fro.equipamento (
    codigo_equipamento  numeric(10) PRIMARY KEY,
    numero_placa        varchar(10),
    ativo_inativo       varchar(1) DEFAULT 'A',
    id_bem              numeric(10),
    codigo_modelo       numeric(10),
    codigo_proprietario numeric(10)
);
-- Capacities: load in kilograms, volume in cubic metres.
ALTER TABLE velka_fro.equipamento
    ADD COLUMN IF NOT EXISTS uf_placa           varchar(2),
    ADD COLUMN IF NOT EXISTS codigo_denominacao numeric(10),
    ADD COLUMN IF NOT EXISTS capacidade_carga   numeric(12, 2),
    ADD COLUMN IF NOT EXISTS capacidade_m3      numeric(12, 2),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex varchar(60);

GRANT USAGE ON SCHEMA velka_mat, velka_fro TO velka_user;
GRANT ALL ON ALL TABLES IN SCHEMA velka_fin, velka_ven, velka_mat, velka_fro TO velka_user;
