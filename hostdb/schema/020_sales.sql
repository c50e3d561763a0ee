-- Sales, customers and products as the route-planning form reads them, the company's sales and
-- production parameters, delivery windows, and the bookkeeping of the orders and customers
-- handed to a route planner. Later files add the tables of the planner files, route returns and
-- trip monitoring, and the columns they need on these tables (ALTER TABLE ... ADD COLUMN).
--
-- velka.permissao_empresa, velka.so_numero and velka_ven.pkg_entidade__telefone_entidade, which
-- the order lists call, are defined with the framework (010).

-- Reference tables -----------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS velka_mat.estado (
    uf   varchar(2) PRIMARY KEY,
    nome varchar(40) NOT NULL
);

CREATE TABLE IF NOT EXISTS velka_fin.regiao_venda (
    sequencial_regiao_venda numeric(10) PRIMARY KEY,
    nome                    varchar(60) NOT NULL
);

CREATE TABLE IF NOT EXISTS velka_fin.representante (
    codigo_representante numeric(10) PRIMARY KEY,
    nome                 varchar(60) NOT NULL,
    nome_fantasia        varchar(60)
);

CREATE TABLE IF NOT EXISTS velka_fin.tipo_cliente (
    sequencial_tipo_cliente numeric(6) PRIMARY KEY,
    descricao           varchar(60) NOT NULL
);

CREATE TABLE IF NOT EXISTS velka_ven.setor_entrega (
    id_setor_entrega numeric(10) PRIMARY KEY,
    descricao        varchar(60) NOT NULL
);

-- Delivery windows a customer may be given; only active ones (ativo = 1) are offered.
CREATE TABLE IF NOT EXISTS velka_ven.janela_entrega (
    id_janela_entrega numeric(10) PRIMARY KEY,
    descricao         varchar(60) NOT NULL,
    hora_inicial      varchar(5),
    hora_final        varchar(5),
    ativo             numeric(1) DEFAULT 1
);

CREATE TABLE IF NOT EXISTS velka_ven.categoria_pedido (
    sequencial_categoria_pedido numeric(10) PRIMARY KEY,
    descricao                   varchar(60) NOT NULL,
    -- > 0: the customers of the category's orders are checked in the taxpayer registry
    consulta_sit_cliente_sefaz  numeric(1)
);

-- Customers and delivery places -------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS velka_fin.cliente (
    codigo_cliente          numeric(10) PRIMARY KEY,
    razao_social            varchar(60) NOT NULL,
    nome_fantazia           varchar(60),
    tipo_pessoa             varchar(1),              -- 'F' person, 'J' company
    cgc                     varchar(18),             -- tax number with its punctuation
    inscricao_estadual      varchar(20),
    endereco                varchar(60),
    numero                  varchar(10),
    complemento             varchar(60),
    bairro                  varchar(40),
    cidade                  varchar(40),
    uf                      varchar(2),
    cep                     varchar(10),
    e_mail                  varchar(100),
    contato                 varchar(60),
    id_entidade             numeric(10),             -- telephones: velka_fin.entidade_telefone
    sequencial_regiao_venda numeric(10) REFERENCES velka_fin.regiao_venda,
    sequencial_tipo_cliente     numeric(6) REFERENCES velka_fin.tipo_cliente,
    id_setor_entrega        numeric(10) REFERENCES velka_ven.setor_entrega,
    id_janela_entrega       numeric(10),             -- velka_ven.janela_entrega, not enforced
    id_integracao_ravex     numeric(15),
    latitude                numeric(12, 8),
    longitude               numeric(12, 8),
    ativo_inativo           varchar(1) DEFAULT 'A'
);

CREATE TABLE IF NOT EXISTS velka_fin.local_entrega (
    sequencial_local_entrega numeric(10) PRIMARY KEY,
    codigo_cliente           numeric(10) NOT NULL REFERENCES velka_fin.cliente,
    descricao                varchar(60),
    endereco                 varchar(60),
    numero                   varchar(10),
    complemento              varchar(60),
    bairro                   varchar(40),
    cidade                   varchar(40),
    uf                       varchar(2),
    cep                      varchar(10),
    latitude                 numeric(12, 8),
    longitude                numeric(12, 8)
);
CREATE INDEX IF NOT EXISTS local_entrega_cliente ON velka_fin.local_entrega (codigo_cliente);

-- Products ---------------------------------------------------------------------------------------

-- sequencial_produto is the product's own key (the Ravex id is written by it); items and
-- invoices name the product by codigo_produto.
CREATE SEQUENCE IF NOT EXISTS velka_ven.sq_produto;
CREATE TABLE IF NOT EXISTS velka_ven.produto (
    codigo_produto        numeric(10) PRIMARY KEY,
    sequencial_produto    numeric(10) NOT NULL UNIQUE DEFAULT nextval('velka_ven.sq_produto'),
    descricao             varchar(100) NOT NULL,
    tipo_unidade_medida   varchar(1),                -- 'U' sold by the unit, else by weight
    codigo_unidade_medida varchar(6),
    codigo_unidade_peso   varchar(6),                -- the weight unit; else codigo_unidade_medida
    peso_liquido          numeric(15, 4),
    peso_bruto            numeric(15, 4),
    peso_medio_estoque    numeric(15, 4),            -- average weight of a unit in stock
    situacao              varchar(1) DEFAULT 'A'
);

-- Orders -----------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS velka_ven.pedido (
    sequencial_pedido           numeric(10) PRIMARY KEY,
    codigo_empresa              numeric(6) NOT NULL REFERENCES velka_fis.empresa,
    numero_pedido               numeric(10),
    codigo_cliente              numeric(10) NOT NULL REFERENCES velka_fin.cliente,
    codigo_cliente_remessa      numeric(10) REFERENCES velka_fin.cliente, -- ships to another customer
    sequencial_local_entrega    numeric(10) REFERENCES velka_fin.local_entrega,
    sequencial_categoria_pedido numeric(10),
    codigo_representante        numeric(10),
    data_emissao                timestamp(0) NOT NULL,
    data_entrega                timestamp(0),
    data_faturamento            timestamp(0),
    fechado                     numeric(1) DEFAULT 0,
    situacao                    varchar(1),          -- 'C' cancelled, 'R' planned, ...
    situacao_sintegra           varchar(1),          -- 'B' blocked by the taxpayer registry
    situacao_producao           varchar(2),          -- 'ES', 'FI', ... (made-to-order production)
    observacao                  varchar(4000),
    hora_inicial                numeric(6),          -- minutes; the service time is their difference
    hora_final                  numeric(6),
    sequencial_romaneio         numeric(10)          -- the load list the order went on
);
CREATE INDEX IF NOT EXISTS pedido_empresa_emissao ON velka_ven.pedido (codigo_empresa, data_emissao);
CREATE INDEX IF NOT EXISTS pedido_empresa_entrega ON velka_ven.pedido (codigo_empresa, data_entrega);
CREATE INDEX IF NOT EXISTS pedido_empresa_faturamento ON velka_ven.pedido (codigo_empresa, data_faturamento);

CREATE TABLE IF NOT EXISTS velka_ven.item_pedido (
    sequencial_pedido   numeric(10) NOT NULL REFERENCES velka_ven.pedido ON DELETE CASCADE,
    sequencial_item_pedido     numeric(6) NOT NULL,
    codigo_produto      numeric(10) NOT NULL REFERENCES velka_ven.produto,
    quantidade          numeric(15, 4),
    quantidade_peso     numeric(15, 4),              -- weight weighed at shipping
    quantidade_expedido numeric(15, 4),              -- units shipped
    expedido            numeric(1) DEFAULT 0,
    modo_embarque       varchar(1),                  -- 'B' shipped by the box
    valor_unitario      numeric(15, 4),
    rotulo              varchar(30),                 -- set once the item is labelled for stock
    PRIMARY KEY (sequencial_pedido, sequencial_item_pedido)
);

-- Parameters -------------------------------------------------------------------------------------

-- The company's sales parameters: one row per company.
CREATE TABLE IF NOT EXISTS velka_ven.parametros (
    codigo_empresa                numeric(6) PRIMARY KEY REFERENCES velka_fis.empresa,
    layout_exportacao_dados       numeric(2),        -- 1 generic, 2 Visilog, 3 PathFind, 4 Ravex, 5 Roadnet
    caminho_gravacao_arquivo_exp  varchar(255),
    roteirizar_pedidos            varchar(1),        -- the order situation ready for planning
    roteirizar_pedidos_filtro     varchar(1),        -- 'F' billing, 'E' issue, 'T' delivery date
    identif_envio_cliente_roter   varchar(1),        -- 'R' company name, else trade name
    id_tipo_despesa_pedagio       numeric(10),
    utiliza_monitoramento_viagem  numeric(1),
    layout_integracao             varchar(1),        -- the trip-monitoring provider
    usuario_ws_visilog            varchar(60),
    senha_ws_visilog              varchar(60),
    roteirizacao_crossdocking     numeric(1),
    frete_padrao                  varchar(2),
    atualizar_coordenadas_cliente numeric(1),
    id_categoria_viagem           numeric(10)
);

-- The company's production parameters.
CREATE TABLE IF NOT EXISTS velka_pcp.parametros (
    codigo_empresa              numeric(6) PRIMARY KEY REFERENCES velka_fis.empresa,
    utiliza_producao_encomenda  numeric(1)
);

-- Integration bookkeeping --------------------------------------------------------------------------

-- One row per order handed to a route planner (or to the Ravex service).
CREATE SEQUENCE IF NOT EXISTS velka_ven.sq_pedido_integracao;
CREATE TABLE IF NOT EXISTS velka_ven.pedido_integracao (
    id_pedido_integracao numeric(10) PRIMARY KEY,
    sequencial_pedido    numeric(10) NOT NULL REFERENCES velka_ven.pedido,
    situacao_pedido      varchar(1),
    situacao_integracao  varchar(1),                 -- 'E' sent
    nome_arquivo         varchar(100)
);
CREATE UNIQUE INDEX IF NOT EXISTS pedido_integracao_pedido ON velka_ven.pedido_integracao (sequencial_pedido);

-- One row per customer sent in a Visilog customer spreadsheet.
CREATE SEQUENCE IF NOT EXISTS velka_ven.sq_cliente_integracao;
CREATE TABLE IF NOT EXISTS velka_ven.cliente_integracao (
    id_cliente_integracao numeric(10) PRIMARY KEY,
    codigo_cliente        numeric(10) NOT NULL REFERENCES velka_fin.cliente,
    situacao_integracao   varchar(1),                -- 'E' sent, 'P' to be sent again
    nome_arquivo          varchar(255)
);
CREATE UNIQUE INDEX IF NOT EXISTS cliente_integracao_cliente ON velka_ven.cliente_integracao (codigo_cliente);

GRANT USAGE ON SCHEMA velka_mat, velka_pcp TO velka_user;
GRANT ALL ON ALL TABLES IN SCHEMA velka_fin, velka_ven, velka_mat, velka_pcp TO velka_user;
GRANT ALL ON ALL SEQUENCES IN SCHEMA velka_ven TO velka_user;
