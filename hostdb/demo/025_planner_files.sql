-- Demo master data of the planner files: product families, groups and materials with the
-- demo products placed in them, box quantities, product lines and carcass products, customer
-- registration types, the representatives' company names, and fleet denominations, plate states
-- and capacities. The PathFind (3), Roadnet (5) and Visilog (2) companies generate from these.

INSERT INTO velka_mat.familia (codigo_familia, nome) VALUES
    (1, 'Bovinos'), (2, 'Suínos'), (3, 'Embutidos'), (4, 'Miúdos')
ON CONFLICT DO NOTHING;

INSERT INTO velka_mat.grupo (codigo_grupo, codigo_familia, nome, ativo) VALUES
    (11, 1, 'Cortes Resfriados', 1), (12, 1, 'Cortes Congelados', 1), (13, 1, 'Carcaças', 1),
    (21, 2, 'Cortes Resfriados', 1), (22, 2, 'Cortes Congelados', 1),
    (31, 3, 'Linguiças', 1), (32, 3, 'Defumados (fora de linha)', 0),
    (41, 4, 'Miúdos Bovinos', 1)
ON CONFLICT DO NOTHING;

-- One material per demo product: beef cuts, pork cuts and sausages, chilled or frozen.
INSERT INTO velka_mat.material (codigo_material, descricao, codigo_familia, codigo_grupo)
SELECT 7000 + i, p.descricao,
       CASE WHEN (i - 1) % 20 BETWEEN 14 AND 15 THEN 3
            WHEN (i - 1) % 20 >= 16 THEN 2 ELSE 1 END,
       CASE WHEN (i - 1) % 20 BETWEEN 14 AND 15 THEN 31
            WHEN (i - 1) % 20 >= 16 THEN CASE WHEN i > 20 THEN 22 ELSE 21 END
            WHEN (i - 1) % 20 = 3 THEN 13
            ELSE CASE WHEN i > 20 THEN 12 ELSE 11 END END
  FROM generate_series(1, 40) AS i
  JOIN velka_ven.produto p ON p.codigo_produto = 1000 + i
ON CONFLICT DO NOTHING;

UPDATE velka_ven.produto
   SET codigo_material = codigo_produto + 6000,
       sequencial_linha = 1 + (codigo_produto - 1001) % 20 / 5,
       quantidade_caixa = CASE WHEN tipo_unidade_medida = 'U' THEN 12 ELSE 1 + codigo_produto % 4 END,
       tipo_classificacao = CASE WHEN (codigo_produto - 1001) % 20 = 3 THEN 'CCO' END
 WHERE codigo_produto BETWEEN 1001 AND 1040 AND codigo_material IS NULL;

INSERT INTO velka_fin.tipo_cadastro (id_tipo_cadastro, codigo, descricao) VALUES
    (1, 'VAREJ', 'Varejo'), (2, 'ATACA', 'Atacado'), (3, 'FOOD', 'Food Service')
ON CONFLICT DO NOTHING;

UPDATE velka_fin.cliente
   SET id_tipo_cadastro = 1 + codigo_cliente % 3,
       situacao = CASE WHEN codigo_cliente % 53 = 0 THEN 'I' ELSE 'A' END
 WHERE codigo_cliente BETWEEN 20001 AND 20420 AND id_tipo_cadastro IS NULL;

UPDATE velka_fin.representante
   SET razao_social = nome || ' Representações Ltda'
 WHERE razao_social IS NULL;

INSERT INTO velka_fro.denominacao (codigo_denominacao, descricao) VALUES
    (1, 'Caminhão Toco'), (2, 'Caminhão Truck'), (3, 'Furgão Refrigerado')
ON CONFLICT DO NOTHING;

-- Refrigerated trucks with their capacities (the route returns' demo fleet comes later and has
-- none).
INSERT INTO velka_fro.equipamento (codigo_equipamento, numero_placa, ativo_inativo, codigo_modelo,
        codigo_proprietario, uf_placa, codigo_denominacao, capacidade_carga, capacidade_m3) VALUES
    (321, 'FRZ-3K21', 'A', 1, 1, 'SP', 1, 4500, 28.75),
    (322, 'FRZ 3L22', 'A', 2, 1, 'SP', 2, 6200.5, 36),
    (323, 'FRZ3M23', 'A', 3, 2, 'MG', 3, 3200, 18.4),
    (324, 'FRZ-3N24', 'I', 1, 1, 'SP', 1, 4500, 28.75)
ON CONFLICT DO NOTHING;
