-- Trip operations of the monitoring providers: what the Trafegus registry and trips, the Ravex
-- invoiced trips and the ApisulLog monitoring requests read and write. The outgoing invoices, the
-- electronic invoices and their items, the transport documents (CT-e) of the load lists, cities
-- with their IBGE codes, the carriers' and companies' addresses, trackers and trailers of the
-- vehicles, and the provider ids kept beside them.
--
-- Tables that earlier files own get only the columns added here; the fiscal tables are created
-- with their key when missing, so this file may come before or after whoever owns them.

-- Settings of the trip operations ----------------------------------------------------------------

-- The application code Trafegus gives the installation and the ApisulLog service's address are
-- settings of the library's settings file, not of the host.

ALTER TABLE velka_ven.parametros
    ADD COLUMN IF NOT EXISTS cnpj_embarcador_trafegus varchar(20);

-- Companies, cities, customers ------------------------------------------------------------------

ALTER TABLE velka_fis.empresa
    ADD COLUMN IF NOT EXISTS endereco varchar(60),
    ADD COLUMN IF NOT EXISTS numero   varchar(10),
    ADD COLUMN IF NOT EXISTS bairro   varchar(40),
    ADD COLUMN IF NOT EXISTS cidade   varchar(40),
    ADD COLUMN IF NOT EXISTS uf       varchar(2),
    ADD COLUMN IF NOT EXISTS cep      varchar(10);

CREATE TABLE IF NOT EXISTS velka_fin.cidade (
    codigo_cidade numeric(10) PRIMARY KEY
);
ALTER TABLE velka_fin.cidade
    ADD COLUMN IF NOT EXISTS nome                  varchar(60),
    ADD COLUMN IF NOT EXISTS uf                    varchar(2),
    ADD COLUMN IF NOT EXISTS codigo_municipio_ibge numeric(7);

ALTER TABLE velka_fin.cliente ADD COLUMN IF NOT EXISTS codigo_cidade numeric(10);
ALTER TABLE velka_fin.local_entrega ADD COLUMN IF NOT EXISTS codigo_cidade numeric(10);

-- Carriers and entities ---------------------------------------------------------------------------

ALTER TABLE velka_ven.transportadora
    ADD COLUMN IF NOT EXISTS cgc          varchar(20),
    ADD COLUMN IF NOT EXISTS razao_social varchar(100);

ALTER TABLE velka_ven.entidade
    ADD COLUMN IF NOT EXISTS tipo_entidade varchar(1); -- 'F' person, 'J' company

-- Staff: the person's Trafegus id as driver. The id as assistant (Trafegus's other registry) is
-- storage the host lacks: hostdb/upgrade/001_id_ajudante_trafegus.*.sql adds it.
ALTER TABLE velka_rh.funcionario
    ADD COLUMN IF NOT EXISTS id_motorista_trafegus varchar(100);

-- Fleet: the Trafegus id, trailers and the tracker of the tractor -------------------------------

ALTER TABLE velka_fro.equipamento
    ADD COLUMN IF NOT EXISTS id_integracao_trafegus varchar(100),
    ADD COLUMN IF NOT EXISTS placa_carreta          varchar(10),
    ADD COLUMN IF NOT EXISTS placa_carreta2         varchar(10),
    ADD COLUMN IF NOT EXISTS rastreador             varchar(40),
    ADD COLUMN IF NOT EXISTS id_fabricante          numeric(10),
    ADD COLUMN IF NOT EXISTS id_tipo_comunicacao    numeric(3);

-- Load lists and orders ---------------------------------------------------------------------------

-- Transport operation kinds and the code ApisulLog knows each by.
CREATE TABLE IF NOT EXISTS velka_ven.tipo_operacao_transp (
    id_tipo_operacao_transp numeric(10) PRIMARY KEY
);
ALTER TABLE velka_ven.tipo_operacao_transp
    ADD COLUMN IF NOT EXISTS descricao                   varchar(60),
    ADD COLUMN IF NOT EXISTS codigo_integracao_apisullog numeric(5);

ALTER TABLE velka_ven.romaneio
    ADD COLUMN IF NOT EXISTS situacao                  varchar(1),   -- 'C' cancelled
    ADD COLUMN IF NOT EXISTS transbordo_carga          numeric(1),
    ADD COLUMN IF NOT EXISTS horario_saida             varchar(8),   -- hh:mm:ss
    ADD COLUMN IF NOT EXISTS observacoes               varchar(4000),
    ADD COLUMN IF NOT EXISTS id_tipo_operacao_transp   numeric(10),
    ADD COLUMN IF NOT EXISTS sequencial_transportadora numeric(10);

ALTER TABLE velka_ven.pedido
    ADD COLUMN IF NOT EXISTS id_entrega_monitoramento varchar(100);

-- Outgoing invoices, their returns, electronic invoices and items ------------------------------------

CREATE TABLE IF NOT EXISTS velka_mat.nota_saida (
    sequencial_nota_saida numeric(12) PRIMARY KEY
);
ALTER TABLE velka_mat.nota_saida
    ADD COLUMN IF NOT EXISTS codigo_empresa      numeric(6),
    ADD COLUMN IF NOT EXISTS sequencial_romaneio numeric(12),
    ADD COLUMN IF NOT EXISTS sequencial_pedido   numeric(12),
    ADD COLUMN IF NOT EXISTS codigo_cliente      numeric(10),
    ADD COLUMN IF NOT EXISTS uf                  varchar(2),   -- the issuer's state
    ADD COLUMN IF NOT EXISTS uf_dest             varchar(2),   -- the destination's state
    ADD COLUMN IF NOT EXISTS valor_total         numeric(15, 2),
    ADD COLUMN IF NOT EXISTS peso_bruto          numeric(15, 3),
    ADD COLUMN IF NOT EXISTS peso_liquido        numeric(15, 3),
    ADD COLUMN IF NOT EXISTS quantidade_volumes  numeric(10);
CREATE INDEX IF NOT EXISTS nota_saida_romaneio ON velka_mat.nota_saida (sequencial_romaneio);

-- A return of goods of an outgoing invoice.
CREATE TABLE IF NOT EXISTS velka_mat.nota_devolucao (
    sequencial_nota_devolucao numeric(12) PRIMARY KEY
);
ALTER TABLE velka_mat.nota_devolucao
    ADD COLUMN IF NOT EXISTS sequencial_nota_saida numeric(12);

CREATE TABLE IF NOT EXISTS velka_nfe.nota_fiscal (
    id_nota_fiscal numeric(12) PRIMARY KEY
);
ALTER TABLE velka_nfe.nota_fiscal
    ADD COLUMN IF NOT EXISTS sequencial_nota_saida       numeric(12),
    ADD COLUMN IF NOT EXISTS sequencial_pedido           numeric(12),
    ADD COLUMN IF NOT EXISTS numero_documento            numeric(10),
    ADD COLUMN IF NOT EXISTS serie                       varchar(3),
    ADD COLUMN IF NOT EXISTS situacao                    varchar(1),   -- 'A' authorised
    ADD COLUMN IF NOT EXISTS valor_total                 numeric(15, 2),
    ADD COLUMN IF NOT EXISTS peso_bruto                  numeric(15, 3),
    ADD COLUMN IF NOT EXISTS peso_liquido                numeric(15, 3),
    ADD COLUMN IF NOT EXISTS quantidade_volumes          numeric(10),
    ADD COLUMN IF NOT EXISTS id_integracao_monitoramento varchar(100);

CREATE TABLE IF NOT EXISTS velka_nfe.item_nota (
    id_item_nota numeric(12) PRIMARY KEY
);
ALTER TABLE velka_nfe.item_nota
    ADD COLUMN IF NOT EXISTS id_nota_fiscal              numeric(12),
    ADD COLUMN IF NOT EXISTS codigo_produto              numeric(10),
    ADD COLUMN IF NOT EXISTS unidade_medida              varchar(6),
    ADD COLUMN IF NOT EXISTS valor_unitario              numeric(15, 4),
    ADD COLUMN IF NOT EXISTS quantidade                  numeric(15, 4),
    ADD COLUMN IF NOT EXISTS quantidade_volumes          numeric(10),
    ADD COLUMN IF NOT EXISTS id_integracao_monitoramento varchar(100);

-- Transport documents: a CT-e covers trips (cte_viagem), each trip outgoing invoices.
CREATE TABLE IF NOT EXISTS velka_fis.cte (
    id_cte numeric(12) PRIMARY KEY
);
ALTER TABLE velka_fis.cte
    ADD COLUMN IF NOT EXISTS numero_documento              numeric(10),
    ADD COLUMN IF NOT EXISTS situacao                      varchar(1),   -- 'A' authorised
    ADD COLUMN IF NOT EXISTS data_emissao                  timestamp(0),
    ADD COLUMN IF NOT EXISTS valor_prestacao_servico_total numeric(15, 2),
    ADD COLUMN IF NOT EXISTS valor_total_carga             numeric(15, 2);

CREATE TABLE IF NOT EXISTS velka_fis.cte_viagem (
    id_cte_viagem numeric(12) PRIMARY KEY
);
ALTER TABLE velka_fis.cte_viagem ADD COLUMN IF NOT EXISTS id_cte numeric(12);

CREATE TABLE IF NOT EXISTS velka_fis.cte_viagem_pedido (
    id_cte_viagem_pedido numeric(12) PRIMARY KEY
);
ALTER TABLE velka_fis.cte_viagem_pedido
    ADD COLUMN IF NOT EXISTS id_cte_viagem         numeric(12),
    ADD COLUMN IF NOT EXISTS sequencial_nota_saida numeric(12);

