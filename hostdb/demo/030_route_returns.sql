-- Demo fleet and expenses for the route returns: trucks of the PathFind (3) and Roadnet (5)
-- companies with their models and owners, the toll expense types the companies name, and the
-- companies as suppliers of their own toll postings. scripts/demo-returns.sh writes return files
-- for their pending orders on these plates.

INSERT INTO velka_fro.modelo (codigo_modelo, descricao) VALUES
    (1, 'Mercedes-Benz Accelo 1016'), (2, 'Volkswagen Delivery 11.180'), (3, 'Iveco Daily 70C17')
ON CONFLICT DO NOTHING;

INSERT INTO velka_fro.proprietario (codigo_proprietario, descricao, cnpj_cpf) VALUES
    (1, 'Frota Própria', NULL),
    (2, 'Transportes Irmãos Conceição Ltda', '45987123000140')
ON CONFLICT DO NOTHING;

INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, ativo_inativo, codigo_modelo,
                                   codigo_proprietario) VALUES
    (301, 'QRS-3A01', 'A', 1, 1), (302, 'QRS-3B02', 'A', 2, 1), (303, 'QRS-3C03', 'A', 3, 2),
    (501, 'MNO5D01', 'A', 1, 1), (502, 'MNO 5E02', 'A', 2, 2),
    (599, 'OLD-0001', 'I', 3, 2)
ON CONFLICT DO NOTHING;

INSERT INTO velka_fro.tipo_despesa (sequencial_tipo_despesa, descricao, id_grupo_despesa,
                                    necessita_aprovacao) VALUES
    (7, 'Pedágio', 2, 1), (9, 'Pedágio', 2, 0)
ON CONFLICT DO NOTHING;

UPDATE velka_fis.empresa SET cgc = '12345678000195' WHERE codigo_empresa = 3 AND cgc IS NULL;
UPDATE velka_fis.empresa SET cgc = '98765432000110' WHERE codigo_empresa = 5 AND cgc IS NULL;
INSERT INTO velka_ven.entidade (id_entidade, cpf_cnpj) VALUES
    (90003, '12345678000195'), (90005, '98765432000110')
ON CONFLICT DO NOTHING;
INSERT INTO velka_mat.fornecedor (codigo_fornecedor, id_entidade) VALUES (3, 90003), (5, 90005)
ON CONFLICT DO NOTHING;
