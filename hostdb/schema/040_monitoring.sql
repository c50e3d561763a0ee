-- Trip monitoring: the integration registry and log of the providers' REST APIs, the monitoring
-- columns of the company parameters, load lists and orders, and the fleet the Ravex platform
-- learns about.
--
-- Tables that earlier files own (company parameters, orders, customers, load lists, route
-- returns, vehicles) get only the columns trip monitoring adds.

-- Integration registry and log -----------------------------------------------------------------

CREATE TABLE IF NOT EXISTS velka_mat.integracao_api (
    id_integracao_api numeric(10) PRIMARY KEY,
    nome              varchar(100),
    dominio           varchar(100),
    usuario           varchar(200),
    senha             varchar(200),
    token             varchar(4000),
    url               varchar(1000)
);

CREATE TABLE IF NOT EXISTS velka_mat.integracao_recurso (
    id_integracao_recurso numeric(10) PRIMARY KEY,
    id_integracao_api     numeric(10) NOT NULL REFERENCES velka_mat.integracao_api,
    nome_recurso          varchar(100) NOT NULL,
    stored_procedure      varchar(1000),
    ponteiro_integracao   varchar(30), -- 'dd/mm/yyyy hh24:mi:ss', local clock
    frequencia            numeric(10)
);

CREATE TABLE IF NOT EXISTS velka_mat.integracao_log (
    id_integracao_log     numeric(12) PRIMARY KEY,
    id_integracao_recurso numeric(10) REFERENCES velka_mat.integracao_recurso,
    timestamp_log         varchar(30),
    identificador         varchar(4000),
    chave                 varchar(100),
    situacao              varchar(100),
    json_envio            text,
    json_retorno          varchar(2000),
    mensagem_retorno      varchar(2000),
    resolve_integracao    numeric(1)
);
CREATE INDEX IF NOT EXISTS integracao_log_recurso ON velka_mat.integracao_log (id_integracao_recurso);

CREATE SEQUENCE IF NOT EXISTS velka_mat.sq_integracao_api;
CREATE SEQUENCE IF NOT EXISTS velka_mat.sq_integracao_recurso;
CREATE SEQUENCE IF NOT EXISTS velka_mat.sq_integracao_log;

-- Company parameters ----------------------------------------------------------------------------

ALTER TABLE velka_ven.parametros
    ADD COLUMN IF NOT EXISTS layout_integracao         varchar(1),
    ADD COLUMN IF NOT EXISTS id_api_carga_pathfind     numeric(10),
    ADD COLUMN IF NOT EXISTS id_api_carga_trafegus     numeric(10),
    ADD COLUMN IF NOT EXISTS codigo_pgr_padrao         numeric(10),
    ADD COLUMN IF NOT EXISTS id_api_ravex              numeric(10),
    ADD COLUMN IF NOT EXISTS id_empresa_ravex          varchar(100),
    ADD COLUMN IF NOT EXISTS id_embarcador_ravex       varchar(100),
    ADD COLUMN IF NOT EXISTS id_api_apisul             numeric(10),
    ADD COLUMN IF NOT EXISTS cnpj_embarcador_apisullog varchar(20),
    ADD COLUMN IF NOT EXISTS frete_padrao              varchar(10);

-- Customers, delivery places, products -------------------------------------------------------------

ALTER TABLE velka_fin.tipo_cliente ADD COLUMN IF NOT EXISTS id_integracao_ravex varchar(100);

ALTER TABLE velka_fin.cliente
    ADD COLUMN IF NOT EXISTS id_entidade             numeric(10),
    ADD COLUMN IF NOT EXISTS sequencial_tipo_cliente     numeric(6),
    ADD COLUMN IF NOT EXISTS cgc                     varchar(20),
    ADD COLUMN IF NOT EXISTS inscricao_estadual      varchar(20),
    ADD COLUMN IF NOT EXISTS nome_fantazia           varchar(100),
    ADD COLUMN IF NOT EXISTS e_mail                  varchar(200),
    ADD COLUMN IF NOT EXISTS contato                 varchar(100),
    ADD COLUMN IF NOT EXISTS endereco                varchar(200),
    ADD COLUMN IF NOT EXISTS numero                  varchar(20),
    ADD COLUMN IF NOT EXISTS bairro                  varchar(100),
    ADD COLUMN IF NOT EXISTS cep                     varchar(10),
    ADD COLUMN IF NOT EXISTS cidade                  varchar(100),
    ADD COLUMN IF NOT EXISTS uf                      varchar(2),
    ADD COLUMN IF NOT EXISTS latitude                numeric(12, 8),
    ADD COLUMN IF NOT EXISTS longitude               numeric(12, 8),
    ADD COLUMN IF NOT EXISTS id_uf_ravex             varchar(100),
    ADD COLUMN IF NOT EXISTS id_cidade_ravex         varchar(100),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex     numeric(15);

ALTER TABLE velka_fin.local_entrega
    ADD COLUMN IF NOT EXISTS codigo_cliente  numeric(10),
    ADD COLUMN IF NOT EXISTS endereco        varchar(200),
    ADD COLUMN IF NOT EXISTS numero          varchar(20),
    ADD COLUMN IF NOT EXISTS bairro          varchar(100),
    ADD COLUMN IF NOT EXISTS cep             varchar(10),
    ADD COLUMN IF NOT EXISTS cidade          varchar(100),
    ADD COLUMN IF NOT EXISTS uf              varchar(2),
    ADD COLUMN IF NOT EXISTS latitude        numeric(12, 8),
    ADD COLUMN IF NOT EXISTS longitude       numeric(12, 8),
    ADD COLUMN IF NOT EXISTS id_uf_ravex     varchar(100),
    ADD COLUMN IF NOT EXISTS id_cidade_ravex varchar(100);

ALTER TABLE velka_ven.produto
    ADD COLUMN IF NOT EXISTS unidade_medida_indea varchar(10),
    ADD COLUMN IF NOT EXISTS tipo_unidade_medida  varchar(1),
    ADD COLUMN IF NOT EXISTS peso_bruto           numeric(15, 4),
    ADD COLUMN IF NOT EXISTS peso_liquido         numeric(15, 4),
    ADD COLUMN IF NOT EXISTS preco_venda          numeric(15, 4),
    ADD COLUMN IF NOT EXISTS peso_medio_estoque   numeric(15, 4),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex  varchar(100);

-- Load lists, orders and their bookkeeping ----------------------------------------------------------

ALTER TABLE velka_ven.romaneio
    ADD COLUMN IF NOT EXISTS status_monitoramento          numeric(3),
    ADD COLUMN IF NOT EXISTS id_viagem_trafegus            varchar(100),
    ADD COLUMN IF NOT EXISTS id_integracao_apisul          varchar(100),
    ADD COLUMN IF NOT EXISTS id_viagem_monitoramento       varchar(100),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex           varchar(100),
    ADD COLUMN IF NOT EXISTS id_retorno_roteirizador       numeric(12),
    ADD COLUMN IF NOT EXISTS polyline_roteirizador         text,
    ADD COLUMN IF NOT EXISTS codigo_veiculo                numeric(10),
    ADD COLUMN IF NOT EXISTS codigo_motorista              numeric(10),
    ADD COLUMN IF NOT EXISTS codigo_entregador             numeric(10),
    ADD COLUMN IF NOT EXISTS codigo_entregador2            numeric(10),
    ADD COLUMN IF NOT EXISTS exportacao                    numeric(1),
    ADD COLUMN IF NOT EXISTS tipo_transporte               varchar(2),
    ADD COLUMN IF NOT EXISTS expedido                      numeric(1),
    ADD COLUMN IF NOT EXISTS liberado                      numeric(1),
    ADD COLUMN IF NOT EXISTS valor_frete                   numeric(15, 2),
    ADD COLUMN IF NOT EXISTS local_expedicao               varchar(1),
    ADD COLUMN IF NOT EXISTS possui_romaneio_transbordo    numeric(1),
    ADD COLUMN IF NOT EXISTS codigo_modalidade_frete       varchar(10),
    ADD COLUMN IF NOT EXISTS frete                         varchar(1),
    ADD COLUMN IF NOT EXISTS data                          timestamp(0),
    ADD COLUMN IF NOT EXISTS data_saida                    timestamp(0),
    ADD COLUMN IF NOT EXISTS km_inicial                    numeric(15, 3),
    ADD COLUMN IF NOT EXISTS km_final                      numeric(15, 3),
    ADD COLUMN IF NOT EXISTS km_total_viagem_roteirizacao  numeric(15, 3),
    ADD COLUMN IF NOT EXISTS vale                          numeric(1),
    ADD COLUMN IF NOT EXISTS sobra                         numeric(1),
    ADD COLUMN IF NOT EXISTS em_expedicao                  numeric(1),
    ADD COLUMN IF NOT EXISTS impresso_faturamento          numeric(1),
    ADD COLUMN IF NOT EXISTS impresso_estoque              numeric(1),
    ADD COLUMN IF NOT EXISTS nao_possui_bo                 numeric(1),
    ADD COLUMN IF NOT EXISTS nao_possui_cheque             numeric(1),
    ADD COLUMN IF NOT EXISTS pagar_descarga                numeric(1),
    ADD COLUMN IF NOT EXISTS pagar_entrega                 numeric(1),
    ADD COLUMN IF NOT EXISTS despesa_adicional_frete       numeric(15, 2),
    ADD COLUMN IF NOT EXISTS expedicao_palm                numeric(1),
    ADD COLUMN IF NOT EXISTS usuario_visto                 varchar(128),
    ADD COLUMN IF NOT EXISTS valor_pedagio                 numeric(15, 2);
CREATE INDEX IF NOT EXISTS romaneio_id_integracao_ravex ON velka_ven.romaneio (id_integracao_ravex);

ALTER TABLE velka_ven.pedido
    ADD COLUMN IF NOT EXISTS codigo_cliente            numeric(10),
    ADD COLUMN IF NOT EXISTS codigo_cliente_remessa    numeric(10),
    ADD COLUMN IF NOT EXISTS sequencial_local_entrega  numeric(10),
    ADD COLUMN IF NOT EXISTS situacao                  varchar(1),
    ADD COLUMN IF NOT EXISTS data_emissao              timestamp(0),
    ADD COLUMN IF NOT EXISTS data_entrega              timestamp(0),
    ADD COLUMN IF NOT EXISTS valor                     numeric(15, 2),
    ADD COLUMN IF NOT EXISTS observacao                varchar(4000),
    ADD COLUMN IF NOT EXISTS sequencial_romaneio       numeric(12),
    ADD COLUMN IF NOT EXISTS usuario_inclusao_romaneio varchar(128),
    ADD COLUMN IF NOT EXISTS data_inclusao_romaneio    timestamp(0),
    ADD COLUMN IF NOT EXISTS ordem_carregamento        numeric(6),
    ADD COLUMN IF NOT EXISTS rota_monitoramento_id     varchar(100),
    ADD COLUMN IF NOT EXISTS rota_monitoramento_poi    varchar(100),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex       varchar(100);

ALTER TABLE velka_ven.item_pedido
    ADD COLUMN IF NOT EXISTS quantidade          numeric(15, 4),
    ADD COLUMN IF NOT EXISTS quantidade_peso     numeric(15, 4),
    ADD COLUMN IF NOT EXISTS valor_unitario      numeric(15, 4),
    ADD COLUMN IF NOT EXISTS expedido            numeric(1),
    ADD COLUMN IF NOT EXISTS modo_embarque       varchar(1),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex varchar(100);

-- Fleet, owners and drivers ---------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS velka_fro.tipo_frota (
    codigo_tipo numeric(10) PRIMARY KEY,
    descricao   varchar(100)
);
ALTER TABLE velka_fro.tipo_frota
    ADD COLUMN IF NOT EXISTS capacidade_m3       numeric(15, 3),
    ADD COLUMN IF NOT EXISTS capacidade_kg       numeric(15, 3),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex varchar(100);

-- Vehicle owners; the Ravex platform knows them as carriers.
ALTER TABLE velka_fro.proprietario
    ADD COLUMN IF NOT EXISTS cnpj_cpf            varchar(20),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex varchar(100);

ALTER TABLE velka_fro.equipamento
    ADD COLUMN IF NOT EXISTS descricao           varchar(200),
    ADD COLUMN IF NOT EXISTS numero_placa        varchar(10),
    ADD COLUMN IF NOT EXISTS uf_placa            varchar(2),
    ADD COLUMN IF NOT EXISTS ativo_inativo       varchar(1),
    ADD COLUMN IF NOT EXISTS id_bem              numeric(10),
    ADD COLUMN IF NOT EXISTS codigo_modelo       numeric(10),
    ADD COLUMN IF NOT EXISTS codigo_tipo         numeric(10),
    ADD COLUMN IF NOT EXISTS codigo_proprietario numeric(10),
    ADD COLUMN IF NOT EXISTS numero_patrimonio   varchar(20),
    ADD COLUMN IF NOT EXISTS tara_kg             numeric(15, 3),
    ADD COLUMN IF NOT EXISTS tipo_rodado         varchar(2),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex varchar(100);

-- The host's vehicle view: the equipment as the fleet screens list it.
CREATE OR REPLACE VIEW velka_fro.v_equipamento AS
    SELECT e.codigo_equipamento, e.descricao, e.numero_placa, e.uf_placa, e.ativo_inativo,
           e.codigo_modelo, e.codigo_tipo, e.codigo_proprietario, e.numero_patrimonio, e.tara_kg,
           e.tipo_rodado, e.id_integracao_ravex
      FROM velka_fro.equipamento e;

CREATE TABLE IF NOT EXISTS velka_rh.funcionario (
    codigo_funcionario numeric(10) PRIMARY KEY,
    nome               varchar(100)
);
ALTER TABLE velka_rh.funcionario
    ADD COLUMN IF NOT EXISTS id_entidade numeric(10),
    ADD COLUMN IF NOT EXISTS cpf         varchar(14);

-- The company's country code: 5860 (Paraguay) shows failures of the integration console in a box.
ALTER TABLE velka.config_velka ADD COLUMN IF NOT EXISTS codigo_pais_empresa numeric(6);
