-- Demo registry of the trip-monitoring providers. The addresses reach nothing real: port 9 on
-- 127.0.0.1, where nothing listens, so a hand-off ends at once in the communication failure of
-- the login instead of waiting for a time-out. scripts/demo.sh points Ravex's address at its
-- local stand-in for each run.
INSERT INTO velka_mat.integracao_api (id_integracao_api, nome, dominio, usuario, senha, url) VALUES
    (1, 'Ravex 2.0 (demo)', NULL, 'demo', 'demo-senha', 'http://127.0.0.1:9/ravex/'),
    (2, 'PathFind (demo)', 'DEMO', 'demo', 'demo-uuid', 'http://127.0.0.1:9/pathfind/')
ON CONFLICT (id_integracao_api) DO NOTHING;

INSERT INTO velka_mat.integracao_recurso
       (id_integracao_recurso, id_integracao_api, nome_recurso, stored_procedure, ponteiro_integracao)
SELECT v.id, v.api, v.nome, v.caminho, v.ponteiro
  FROM (VALUES
    (1, 1, 'Authenticate', 'token', NULL),
    (2, 1, 'obterRotas', 'roteirizacao/rotas?', '01/12/2026 00:00:00'),
    (3, 1, 'obterItensRota', 'roteirizacao/rotas/:id_rota/itens', NULL),
    (4, 1, 'cancelarRota', 'roteirizacao/rotas/:roteiro_integracao_ravex/cancelar', NULL),
    (5, 1, 'cancelarPedido', 'roteirizacao/pedidos/:roteiro_integracao_ravex/cancelar', NULL),
    (6, 1, 'enviarGrupoReferencia', 'grupos-referencia', NULL),
    (7, 1, 'obterEstado', 'estados/:pais/:sigla', NULL),
    (8, 1, 'obterCidade', 'cidades/:estadoId/:nome', NULL),
    (9, 1, 'validarPontoReferencia', 'pontos-referencia/codigo/', NULL),
    (10, 1, 'enviarPontoReferencia', 'pontos-referencia', NULL),
    (11, 1, 'enviarProdutos', 'produtos', NULL),
    (12, 1, 'enviarPedido', 'pedidos', NULL),
    (13, 1, 'enviarItensPedido', 'pedidos/:id_pedido/itens', NULL),
    (14, 1, 'enviarTipoVeiculo', 'tipos-veiculo', NULL),
    (15, 1, 'localizarTransportadora', 'transportadoras/cnpj/', NULL),
    (16, 1, 'enviarVeiculo', 'veiculos', NULL),
    (21, 2, 'Authenticate', 'login', NULL),
    (22, 2, 'confirmarCarregamento', 'routes/loading', NULL),
    (23, 2, 'consultarliberacaoViagem', 'routes/:idRoute/release', NULL),
    (24, 2, 'liberarViagem', 'routes/:idRoute/release', NULL),
    (25, 2, 'consultaliberacaoViagem', 'routes/:idRoute/release/status', NULL),
    (26, 2, 'reverterliberacaoViagem', 'routes/:idRoute/release/revert', NULL)
  ) AS v(id, api, nome, caminho, ponteiro)
 WHERE NOT EXISTS (SELECT 1 FROM velka_mat.integracao_recurso r WHERE r.id_integracao_recurso = v.id);
SELECT setval('velka_mat.sq_integracao_recurso', GREATEST(26, (SELECT last_value FROM velka_mat.sq_integracao_recurso)));
SELECT setval('velka_mat.sq_integracao_api', GREATEST(2, (SELECT last_value FROM velka_mat.sq_integracao_api)));

-- Company 4 (the Ravex route planner) hands its orders, routes and vehicles to Ravex.
INSERT INTO velka_ven.parametros (codigo_empresa)
SELECT 4 WHERE EXISTS (SELECT 1 FROM velka_fis.empresa WHERE codigo_empresa = 4)
           AND NOT EXISTS (SELECT 1 FROM velka_ven.parametros WHERE codigo_empresa = 4);
UPDATE velka_ven.parametros
   SET layout_integracao = 'X', id_api_ravex = 1, id_empresa_ravex = '1'
 WHERE codigo_empresa = 4;
