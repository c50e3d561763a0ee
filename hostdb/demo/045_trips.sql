-- Demo registry of the Trafegus and ApisulLog trip operations. The addresses reach nothing real:
-- port 9 on 127.0.0.1, where nothing listens, so an operation ends at once in a communication
-- failure instead of waiting for a time-out. No demo company uses these providers; a company
-- gets one by setting layout_integracao to 'T' (with id_api_carga_trafegus = 3 and a
-- codigo_pgr_padrao) or 'A' (with id_api_apisul = 4).

INSERT INTO velka_mat.integracao_api (id_integracao_api, nome, dominio, usuario, senha, token, url) VALUES
    (3, 'Trafegus (demo)', NULL, 'demo', 'demo-senha', NULL, 'http://127.0.0.1:9/trafegus/'),
    (4, 'ApisulLog (demo)', NULL, 'demo', 'demo-senha', '1234', 'http://127.0.0.1:9/apisul/')
ON CONFLICT (id_integracao_api) DO NOTHING;

INSERT INTO velka_mat.integracao_recurso
       (id_integracao_recurso, id_integracao_api, nome_recurso, stored_procedure, ponteiro_integracao)
SELECT v.id, v.api, v.nome, v.caminho, NULL
  FROM (VALUES
    (31, 3, 'Authenticate', 'login'),
    (32, 3, 'BuscarVeiculo', 'veiculo/'),
    (33, 3, 'EnviarVeiculo', 'veiculo'),
    (34, 3, 'BuscarMotorista', 'motorista/'),
    (35, 3, 'EnviarMotorista', 'motorista'),
    (36, 3, 'BuscarAjudante', 'ajudante/'),
    (37, 3, 'EnviarAjudante', 'ajudante'),
    (38, 3, 'BuscarTransportador', 'transportador/'),
    (39, 3, 'EnviarTransportador', 'transportador'),
    (40, 3, 'InserirViagem', 'viagem'),
    (41, 3, 'AtualizarViagem', 'viagem/:id_viagem/status'),
    (42, 3, 'cancelarViagem', 'viagem/:id_viagem/status'),
    (45, 4, 'SMP', 'ApisulLog.Integracao.SMP.svc')
  ) AS v(id, api, nome, caminho)
 WHERE NOT EXISTS (SELECT 1 FROM velka_mat.integracao_recurso r WHERE r.id_integracao_recurso = v.id);
SELECT setval('velka_mat.sq_integracao_recurso', GREATEST(45, (SELECT last_value FROM velka_mat.sq_integracao_recurso)));
SELECT setval('velka_mat.sq_integracao_api', GREATEST(4, (SELECT last_value FROM velka_mat.sq_integracao_api)));
