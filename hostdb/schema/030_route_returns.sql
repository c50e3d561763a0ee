-- Route returns: what the planners' returns become in the host's order system. The return
-- header, its routed orders and the rejected ones; the load lists (romaneios) with the fleet
-- they use and the toll expenses posted for them; the host's renumbering and undo of a return.
--
-- The sales tables belong to the route-planning form's file (020); the few of their columns
-- that the returns read or write are added here only when missing, so either file may come first.

-- Sales tables and columns the returns use -----------------------------------------------------

CREATE TABLE IF NOT EXISTS velka_ven.parametros (
    codigo_empresa numeric(6) PRIMARY KEY
);
ALTER TABLE velka_ven.parametros
    ADD COLUMN IF NOT EXISTS layout_exportacao_dados      numeric(2),
    ADD COLUMN IF NOT EXISTS frete_padrao                 varchar(2),
    ADD COLUMN IF NOT EXISTS atualizar_coordenadas_cliente numeric(1),
    ADD COLUMN IF NOT EXISTS id_categoria_viagem          numeric(10),
    ADD COLUMN IF NOT EXISTS id_tipo_despesa_pedagio      numeric(10),
    ADD COLUMN IF NOT EXISTS roteirizacao_crossdocking    numeric(1),
    ADD COLUMN IF NOT EXISTS utiliza_monitoramento_viagem numeric(1),
    ADD COLUMN IF NOT EXISTS layout_integracao            varchar(1);

ALTER TABLE velka_fis.empresa ADD COLUMN IF NOT EXISTS cgc varchar(20);

-- The host's entities (people and firms) by their taxpayer number.
CREATE TABLE IF NOT EXISTS velka_ven.entidade (
    id_entidade numeric(10) PRIMARY KEY
);
ALTER TABLE velka_ven.entidade ADD COLUMN IF NOT EXISTS cpf_cnpj varchar(20);

CREATE TABLE IF NOT EXISTS velka_fin.cliente (
    codigo_cliente numeric(10) PRIMARY KEY
);
ALTER TABLE velka_fin.cliente
    ADD COLUMN IF NOT EXISTS razao_social varchar(100),
    ADD COLUMN IF NOT EXISTS id_entidade  numeric(10),
    ADD COLUMN IF NOT EXISTS latitude     numeric(12,8),
    ADD COLUMN IF NOT EXISTS longitude    numeric(12,8);

CREATE TABLE IF NOT EXISTS velka_fin.local_entrega (
    sequencial_local_entrega numeric(10) PRIMARY KEY
);
ALTER TABLE velka_fin.local_entrega
    ADD COLUMN IF NOT EXISTS codigo_cliente numeric(10),
    ADD COLUMN IF NOT EXISTS latitude  numeric(12,8),
    ADD COLUMN IF NOT EXISTS longitude numeric(12,8);

CREATE TABLE IF NOT EXISTS velka_ven.pedido (
    sequencial_pedido numeric(10) PRIMARY KEY
);
ALTER TABLE velka_ven.pedido
    ADD COLUMN IF NOT EXISTS codigo_empresa            numeric(6),
    ADD COLUMN IF NOT EXISTS codigo_cliente            numeric(10),
    ADD COLUMN IF NOT EXISTS situacao                  varchar(1),
    ADD COLUMN IF NOT EXISTS data_emissao              timestamp(0),
    ADD COLUMN IF NOT EXISTS sequencial_local_entrega  numeric(10),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex       varchar(60),
    ADD COLUMN IF NOT EXISTS sequencial_romaneio       numeric(10),
    ADD COLUMN IF NOT EXISTS usuario_inclusao_romaneio varchar(128),
    ADD COLUMN IF NOT EXISTS data_inclusao_romaneio    timestamp(0),
    ADD COLUMN IF NOT EXISTS ordem_carregamento        numeric(5),
    ADD COLUMN IF NOT EXISTS ordem_entrega             numeric(5),
    ADD COLUMN IF NOT EXISTS rota_monitoramento_id     varchar(25),
    ADD COLUMN IF NOT EXISTS rota_monitoramento_codigo varchar(9),
    ADD COLUMN IF NOT EXISTS rota_monitoramento_poi    varchar(15);
CREATE INDEX IF NOT EXISTS pedido_romaneio ON velka_ven.pedido (sequencial_romaneio);

CREATE TABLE IF NOT EXISTS velka_ven.item_pedido (
    sequencial_pedido numeric(10) NOT NULL,
    sequencial_item   numeric(6) NOT NULL,
    PRIMARY KEY (sequencial_pedido, sequencial_item)
);
ALTER TABLE velka_ven.item_pedido
    ADD COLUMN IF NOT EXISTS codigo_produto numeric(10),
    ADD COLUMN IF NOT EXISTS quantidade     numeric(15,4),
    ADD COLUMN IF NOT EXISTS valor_unitario numeric(15,4);

-- Lots picked for an order item: a row means that loading has started.
CREATE TABLE IF NOT EXISTS velka_ven.item_pedido_lote (
    sequencial_item_pedido_lote numeric(10) PRIMARY KEY,
    sequencial_pedido           numeric(10) NOT NULL,
    sequencial_item             numeric(6) NOT NULL
);
CREATE INDEX IF NOT EXISTS item_pedido_lote_item
    ON velka_ven.item_pedido_lote (sequencial_pedido, sequencial_item);

-- Carriers, by their entity.
CREATE TABLE IF NOT EXISTS velka_ven.transportadora (
    sequencial_transportadora numeric(10) PRIMARY KEY,
    id_entidade               numeric(10)
);

-- Suppliers, by their entity (the company itself as the supplier of its own toll expenses).
CREATE TABLE IF NOT EXISTS velka_mat.fornecedor (
    codigo_fornecedor numeric(10) PRIMARY KEY,
    id_entidade       numeric(10)
);

-- Fleet -----------------------------------------------------------------------------------------

CREATE TABLE IF NOT EXISTS velka_fis.bem (
    id_bem    numeric(10) PRIMARY KEY,
    descricao varchar(100)
);

CREATE TABLE IF NOT EXISTS velka_fro.modelo (
    codigo_modelo numeric(10) PRIMARY KEY,
    descricao     varchar(60)
);

CREATE TABLE IF NOT EXISTS velka_fro.proprietario (
    codigo_proprietario numeric(10) PRIMARY KEY,
    descricao           varchar(100),
    cnpj_cpf            varchar(20)
);

-- Vehicles ("equipment"): the plate as the fleet registry writes it, "A" active or "I" inactive.
CREATE TABLE IF NOT EXISTS velka_fro.equipamento (
    codigo_equipamento  numeric(10) PRIMARY KEY,
    numero_placa        varchar(10),
    ativo_inativo       varchar(1) DEFAULT 'A',
    id_bem              numeric(10),
    codigo_modelo       numeric(10),
    codigo_proprietario numeric(10)
);
ALTER TABLE velka_fro.equipamento ADD COLUMN IF NOT EXISTS id_integracao_ravex varchar(60);

-- Load lists ------------------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS velka_ven.sq_romaneio;

CREATE TABLE IF NOT EXISTS velka_ven.romaneio (
    sequencial_romaneio numeric(10) PRIMARY KEY,
    codigo_empresa      numeric(6) NOT NULL
);
ALTER TABLE velka_ven.romaneio
    ADD COLUMN IF NOT EXISTS exportacao                   numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS tipo_transporte              varchar(2),
    ADD COLUMN IF NOT EXISTS expedido                     numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS liberado                     numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS valor_frete                  numeric(15,2) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS local_expedicao              varchar(1),
    ADD COLUMN IF NOT EXISTS possui_romaneio_transbordo   numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS codigo_modalidade_frete      varchar(2),
    ADD COLUMN IF NOT EXISTS frete                        varchar(1),
    ADD COLUMN IF NOT EXISTS data                         timestamp(0),
    ADD COLUMN IF NOT EXISTS data_saida                   timestamp(0),
    ADD COLUMN IF NOT EXISTS hora_saida                   varchar(8),
    ADD COLUMN IF NOT EXISTS km_inicial                   numeric(12,2) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS km_final                     numeric(12,2) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS km_total_viagem_roteirizacao numeric(12,2),
    ADD COLUMN IF NOT EXISTS vale                         numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS sobra                        numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS em_expedicao                 numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS impresso_faturamento         numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS impresso_estoque             numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS nao_possui_bo                numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS nao_possui_cheque            numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS pagar_descarga               numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS pagar_entrega                numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS despesa_adicional_frete      numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS expedicao_palm               numeric(1) DEFAULT 0,
    ADD COLUMN IF NOT EXISTS usuario_visto                varchar(128),
    ADD COLUMN IF NOT EXISTS codigo_veiculo               numeric(10),
    ADD COLUMN IF NOT EXISTS placa_veiculo                varchar(10),
    ADD COLUMN IF NOT EXISTS sequencial_transportadora    numeric(10),
    ADD COLUMN IF NOT EXISTS valor_pedagio                numeric(15,2),
    ADD COLUMN IF NOT EXISTS polyline_roteirizador        text,
    ADD COLUMN IF NOT EXISTS cross_docking                numeric(1),
    ADD COLUMN IF NOT EXISTS id_integracao_ravex          varchar(60),
    ADD COLUMN IF NOT EXISTS id_retorno_roteirizador      numeric(10);

-- Route returns -----------------------------------------------------------------------------

CREATE SEQUENCE IF NOT EXISTS velka_ven.sq_retorno_roteirizador;
CREATE SEQUENCE IF NOT EXISTS velka_ven.sq_retorno_roteirizador_pedido;
CREATE SEQUENCE IF NOT EXISTS velka_ven.sq_retorno_roteirizador_incon;

-- One row per import run; SITUACAO "P" pending or "F" finished.
CREATE TABLE IF NOT EXISTS velka_ven.retorno_roteirizador (
    id_retorno_roteirizador numeric(10) PRIMARY KEY,
    codigo_empresa          numeric(6) NOT NULL,
    data_importacao         timestamp(0) NOT NULL,
    nome_arquivo            varchar(255),
    situacao                varchar(1) NOT NULL DEFAULT 'P' CHECK (situacao IN ('P', 'F')),
    arquivo                 bytea,
    inconsistencias         text
);
CREATE INDEX IF NOT EXISTS retorno_roteirizador_empresa
    ON velka_ven.retorno_roteirizador (codigo_empresa, data_importacao);

-- One row per order a return linked to a new load list.
CREATE TABLE IF NOT EXISTS velka_ven.retorno_roteirizador_pedido (
    id_retorno_roteirizador_pedido numeric(10) PRIMARY KEY,
    id_retorno_roteirizador        numeric(10) NOT NULL
        REFERENCES velka_ven.retorno_roteirizador ON DELETE CASCADE,
    codigo_empresa                 numeric(6) NOT NULL,
    placa                          varchar(20),
    ordem_carregamento             numeric(5),
    sequencial_pedido              numeric(10) NOT NULL,
    codigo_rota_visilog            numeric(10)
);
CREATE INDEX IF NOT EXISTS retorno_roteirizador_pedido_retorno
    ON velka_ven.retorno_roteirizador_pedido (id_retorno_roteirizador);
-- The order's latest return row is one probe (the renumbering asks for it per order).
DROP INDEX IF EXISTS velka_ven.retorno_roteirizador_pedido_pedido;
CREATE INDEX IF NOT EXISTS retorno_roteirizador_pedido_pedido_id
    ON velka_ven.retorno_roteirizador_pedido (sequencial_pedido, id_retorno_roteirizador_pedido);

-- Rejected orders (SEQUENCIAL_PEDIDO > 0) and routes (0).
CREATE TABLE IF NOT EXISTS velka_ven.retorno_roteirizador_inconsis (
    id_inconsistencia        numeric(10) PRIMARY KEY,
    sequencial_romaneio      numeric(10),
    sequencial_pedido        numeric(10),
    descricao_inconsistencia varchar(4000),
    codigo_empresa           numeric(6),
    data_importacao          timestamp(0),
    placa                    varchar(20)
);
CREATE INDEX IF NOT EXISTS retorno_roteirizador_inconsis_pedido
    ON velka_ven.retorno_roteirizador_inconsis (sequencial_pedido);

-- Fleet expenses: one header per trip (load list), its items by expense type ----------------

CREATE SEQUENCE IF NOT EXISTS velka_fro.sq_lancamento_despesa;
CREATE SEQUENCE IF NOT EXISTS velka_fro.sq_item_lancamento_despesa;

CREATE TABLE IF NOT EXISTS velka_fro.tipo_despesa (
    sequencial_tipo_despesa numeric(10) PRIMARY KEY,
    descricao               varchar(60),
    id_grupo_despesa        numeric(10),
    necessita_aprovacao     numeric(1) DEFAULT 0
);

CREATE TABLE IF NOT EXISTS velka_fro.lancamento_despesa (
    sequencial_controle numeric(10) PRIMARY KEY,
    codigo_equipamento  numeric(10),
    codigo_proprietario numeric(10),
    data_viagem         timestamp(0),
    data_final_viagem   timestamp(0),
    quantidade_entrega  numeric(5),
    km_inicial          numeric(12,2),
    km_final            numeric(12,2),
    sequencial_romaneio numeric(10),
    id_categoria_viagem numeric(10)
);
CREATE INDEX IF NOT EXISTS lancamento_despesa_romaneio
    ON velka_fro.lancamento_despesa (sequencial_romaneio);

CREATE TABLE IF NOT EXISTS velka_fro.item_lancamento_despesa (
    sequencial_item_lancamento numeric(10) PRIMARY KEY,
    sequencial_controle        numeric(10) NOT NULL
        REFERENCES velka_fro.lancamento_despesa ON DELETE CASCADE,
    sequencial_tipo_despesa    numeric(10) NOT NULL,
    data_ocorrencia            timestamp(0),
    valor_despesa              numeric(15,2),
    id_grupo_despesa           numeric(10),
    origem                     varchar(1),
    codigo_fornecedor          numeric(10),
    situacao_aprovacao         varchar(1),
    data_criacao               timestamp(0),
    usuario_criacao            varchar(128)
);

-- Host services -----------------------------------------------------------------------------

-- Renumbers the loading sequence of one load list's orders 1..n without gaps. The sequence is
-- the planner's: the loading order of the order's latest return row, else the order's own;
-- orders without either come last, by order number. The delivery order is renumbered the same
-- way where it is set, and where it is not it becomes the reverse of the loading order (the
-- last loaded is delivered first). The argument is compared in the key's type, so the load
-- list's orders are found by the index, whatever the size of the table.
CREATE OR REPLACE PROCEDURE velka_ven.pkg_romaneio__ajusta_sequencia_pedidos(p_sequencial_romaneio double precision)
LANGUAGE plpgsql AS $$
BEGIN
    WITH ordens AS (
        SELECT p.sequencial_pedido,
               row_number() OVER (ORDER BY COALESCE(
                                      (SELECT rp.ordem_carregamento
                                         FROM velka_ven.retorno_roteirizador_pedido rp
                                        WHERE rp.sequencial_pedido = p.sequencial_pedido
                                        ORDER BY rp.id_retorno_roteirizador_pedido DESC
                                        LIMIT 1),
                                      p.ordem_carregamento) NULLS LAST,
                                  p.sequencial_pedido) AS carga,
               CASE WHEN p.ordem_entrega IS NULL THEN NULL
                    ELSE row_number() OVER (ORDER BY p.ordem_entrega NULLS LAST, p.sequencial_pedido)
               END AS entrega,
               count(*) OVER () AS total
          FROM velka_ven.pedido p
         WHERE p.sequencial_romaneio = CAST(p_sequencial_romaneio AS numeric)
    )
    UPDATE velka_ven.pedido p
       SET ordem_carregamento = o.carga,
           ordem_entrega      = COALESCE(o.entrega, o.total - o.carga + 1)
      FROM ordens o
     WHERE p.sequencial_pedido = o.sequencial_pedido;
END
$$;

-- Undoes an imported route: its orders leave their load lists, the load lists and their toll
-- expenses go, and so does the return row. A route whose loading has started (lots picked for
-- an item of one of its orders) or whose load list has been shipped cannot be undone: the
-- return row then stays and says why in INCONSISTENCIAS. Never raises for a refusal, so the
-- caller judges by the row alone; a return id that does not exist does nothing.
CREATE OR REPLACE PROCEDURE velka_ven.pkg_romaneio__desfazer_roteirizados(p_id_retorno_roteirizador double precision)
LANGUAGE plpgsql AS $$
DECLARE
    v_romaneios numeric[];
    v_motivo    text;
BEGIN
    PERFORM 1 FROM velka_ven.retorno_roteirizador r
     WHERE r.id_retorno_roteirizador = p_id_retorno_roteirizador
       FOR UPDATE;
    IF NOT FOUND THEN
        RETURN;
    END IF;

    SELECT array_agg(DISTINCT x.sequencial_romaneio) INTO v_romaneios
      FROM (SELECT p.sequencial_romaneio
              FROM velka_ven.retorno_roteirizador_pedido rp
              JOIN velka_ven.pedido p ON p.sequencial_pedido = rp.sequencial_pedido
             WHERE rp.id_retorno_roteirizador = p_id_retorno_roteirizador
               AND p.sequencial_romaneio IS NOT NULL
            UNION
            SELECT ro.sequencial_romaneio
              FROM velka_ven.romaneio ro
             WHERE ro.id_retorno_roteirizador = p_id_retorno_roteirizador) x;
    v_romaneios := COALESCE(v_romaneios, ARRAY[]::numeric[]);

    SELECT 'O romaneio ' || ro.sequencial_romaneio || ' já foi expedido.' INTO v_motivo
      FROM velka_ven.romaneio ro
     WHERE ro.sequencial_romaneio = ANY (v_romaneios) AND COALESCE(ro.expedido, 0) = 1
     ORDER BY ro.sequencial_romaneio
     LIMIT 1;
    IF v_motivo IS NULL THEN
        SELECT 'O carregamento do romaneio ' || p.sequencial_romaneio || ' já foi iniciado.' INTO v_motivo
          FROM velka_ven.pedido p
          JOIN velka_ven.item_pedido_lote l ON l.sequencial_pedido = p.sequencial_pedido
         WHERE p.sequencial_romaneio = ANY (v_romaneios)
         ORDER BY p.sequencial_romaneio
         LIMIT 1;
    END IF;
    IF v_motivo IS NOT NULL THEN
        UPDATE velka_ven.retorno_roteirizador
           SET inconsistencias = v_motivo
         WHERE id_retorno_roteirizador = p_id_retorno_roteirizador;
        RETURN;
    END IF;

    UPDATE velka_ven.pedido
       SET sequencial_romaneio = NULL, usuario_inclusao_romaneio = NULL,
           data_inclusao_romaneio = NULL, ordem_carregamento = NULL, ordem_entrega = NULL
     WHERE sequencial_romaneio = ANY (v_romaneios);
    DELETE FROM velka_fro.lancamento_despesa WHERE sequencial_romaneio = ANY (v_romaneios);
    DELETE FROM velka_ven.romaneio WHERE sequencial_romaneio = ANY (v_romaneios);
    DELETE FROM velka_ven.retorno_roteirizador WHERE id_retorno_roteirizador = p_id_retorno_roteirizador;
END
$$;
