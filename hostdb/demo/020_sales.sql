-- Demo sales data: five companies, one per route-planner layout (1 generic, 2 Visilog,
-- 3 PathFind, 4 Ravex, 5 Roadnet), about four hundred customers with accented names, delivery
-- places and windows, forty products and a few thousand orders over the last nine weeks, with
-- registry-blocked, cancelled and already sent ones. Dates are relative to the day the demo
-- database is made, so the form's default period (the last 30 days) lists them. Values come
-- from fixed arithmetic on the row numbers: every demo database is the same.

INSERT INTO velka_fis.empresa (codigo_empresa, razao_social, nome_fantasia) VALUES
    (4, 'Frigorífico Vale do Taquari Ltda', 'Vale do Taquari'),
    (5, 'Comércio de Alimentos Boa Esperança Ltda', 'Boa Esperança')
ON CONFLICT (codigo_empresa) DO NOTHING;

-- The export folder is set by the demo script to a folder of its own.
INSERT INTO velka_ven.parametros (codigo_empresa, layout_exportacao_dados, caminho_gravacao_arquivo_exp,
        roteirizar_pedidos, roteirizar_pedidos_filtro, identif_envio_cliente_roter,
        id_tipo_despesa_pedagio, utiliza_monitoramento_viagem, layout_integracao,
        usuario_ws_visilog, senha_ws_visilog, roteirizacao_crossdocking, frete_padrao,
        atualizar_coordenadas_cliente, id_categoria_viagem) VALUES
    (1, 1, '/tmp/velka-roteirizador', 'L', 'E', 'R', NULL, 0, NULL, NULL, NULL, 0, '0', 0, NULL),
    (2, 2, '/tmp/velka-roteirizador', 'L', 'T', 'F', NULL, 0, NULL, 'frigo.parana', 'demo', 0, '1', 0, NULL),
    (3, 3, '/tmp/velka-roteirizador', 'L', 'E', 'R', 7, 1, 'P', NULL, NULL, 1, '0', 1, 3),
    (4, 4, '/tmp/velka-roteirizador', 'L', 'E', 'R', NULL, 1, 'R', NULL, NULL, 0, '0', 0, NULL),
    (5, 5, '/tmp/velka-roteirizador', 'L', 'F', 'F', 9, 0, NULL, NULL, NULL, 0, '2', 0, NULL)
ON CONFLICT (codigo_empresa) DO NOTHING;

INSERT INTO velka_pcp.parametros (codigo_empresa, utiliza_producao_encomenda) VALUES
    (1, 0), (2, 1), (3, 0), (5, NULL)
ON CONFLICT (codigo_empresa) DO NOTHING;

INSERT INTO velka_mat.estado (uf, nome) VALUES
    ('AC', 'Acre'), ('AL', 'Alagoas'), ('AP', 'Amapá'), ('AM', 'Amazonas'), ('BA', 'Bahia'),
    ('CE', 'Ceará'), ('DF', 'Distrito Federal'), ('ES', 'Espírito Santo'), ('GO', 'Goiás'),
    ('MA', 'Maranhão'), ('MT', 'Mato Grosso'), ('MS', 'Mato Grosso do Sul'),
    ('MG', 'Minas Gerais'), ('PA', 'Pará'), ('PB', 'Paraíba'), ('PR', 'Paraná'),
    ('PE', 'Pernambuco'), ('PI', 'Piauí'), ('RJ', 'Rio de Janeiro'),
    ('RN', 'Rio Grande do Norte'), ('RS', 'Rio Grande do Sul'), ('RO', 'Rondônia'),
    ('RR', 'Roraima'), ('SC', 'Santa Catarina'), ('SP', 'São Paulo'), ('SE', 'Sergipe'),
    ('TO', 'Tocantins')
ON CONFLICT (uf) DO NOTHING;

INSERT INTO velka_fin.regiao_venda (sequencial_regiao_venda, nome) VALUES
    (1, 'Grande São Paulo'), (2, 'Interior Paulista'), (3, 'Norte do Paraná'),
    (4, 'Serra Gaúcha'), (5, 'Vale do Itajaí'), (6, 'Triângulo Mineiro')
ON CONFLICT DO NOTHING;

INSERT INTO velka_fin.representante (codigo_representante, nome, nome_fantasia) VALUES
    (1, 'João Batista Conceição', 'João Batista'), (2, 'Márcia Helena Simões', 'Márcia'),
    (3, 'Antônio Araújo Brandão', 'Toninho'), (4, 'Luíza Fernandes Peçanha', 'Luíza'),
    (5, 'Sérgio Assunção Lima', 'Sérgio'), (6, 'Cláudia Regina Gusmão', 'Cláudia')
ON CONFLICT DO NOTHING;

INSERT INTO velka_fin.tipo_cliente (sequencial_tipo_cliente, descricao) VALUES
    (1, 'Açougue'), (2, 'Supermercado'), (3, 'Restaurante'), (4, 'Churrascaria'), (5, 'Padaria')
ON CONFLICT DO NOTHING;

INSERT INTO velka_ven.setor_entrega (id_setor_entrega, descricao) VALUES
    (1, 'Zona Norte'), (2, 'Zona Sul'), (3, 'Centro'), (4, 'Zona Leste'), (5, 'Zona Oeste'),
    (6, 'Região Metropolitana')
ON CONFLICT DO NOTHING;

INSERT INTO velka_ven.janela_entrega (id_janela_entrega, descricao, hora_inicial, hora_final, ativo) VALUES
    (1, 'Manhã (06:00 às 12:00)', '06:00', '12:00', 1),
    (2, 'Tarde (12:00 às 18:00)', '12:00', '18:00', 1),
    (3, 'Madrugada (02:00 às 06:00)', '02:00', '06:00', 1),
    (4, 'Comercial (08:00 às 17:00)', '08:00', '17:00', 1),
    (5, 'Noturna (antiga)', '18:00', '23:00', 0)
ON CONFLICT DO NOTHING;

INSERT INTO velka_ven.categoria_pedido (sequencial_categoria_pedido, descricao, consulta_sit_cliente_sefaz) VALUES
    (1, 'Venda Normal', 1), (2, 'Bonificação', 0), (3, 'Troca', NULL), (4, 'Venda Especial', 1)
ON CONFLICT DO NOTHING;

INSERT INTO velka_ven.produto (codigo_produto, descricao, tipo_unidade_medida, codigo_unidade_medida,
        codigo_unidade_peso, peso_liquido, peso_bruto, peso_medio_estoque, situacao)
SELECT 1000 + i,
       (ARRAY['Picanha Bovina', 'Alcatra em Peça', 'Contrafilé', 'Costela Janela', 'Fraldinha',
              'Maminha', 'Cupim', 'Acém', 'Músculo', 'Patinho', 'Coxão Mole', 'Coxão Duro',
              'Lagarto', 'Filé Mignon', 'Linguiça Toscana', 'Linguiça Calabresa', 'Lombo Suíno',
              'Pernil Suíno', 'Bisteca Suína', 'Costelinha Suína'])[1 + (i - 1) % 20]
           || CASE WHEN i > 20 THEN ' Congelado' ELSE ' Resfriado' END,
       CASE WHEN i % 3 = 0 THEN 'U' ELSE 'P' END,
       CASE WHEN i % 3 = 0 THEN 'CX' ELSE 'KG' END,
       CASE WHEN i % 6 = 0 THEN 'KG' ELSE NULL END,
       round((2 + (i * 37) % 23 + ((i * 13) % 10) / 10.0)::numeric, 3),
       round((2.5 + (i * 37) % 23 + ((i * 13) % 10) / 10.0)::numeric, 3),
       CASE WHEN i % 5 = 0 THEN NULL ELSE round((2.2 + (i * 29) % 19)::numeric, 3) END,
       0
  FROM generate_series(1, 40) AS i
ON CONFLICT DO NOTHING;

-- Customers: company or trade names with the accents the host's data carries.
INSERT INTO velka_fin.cliente (codigo_cliente, razao_social, nome_fantazia, tipo_pessoa, cgc,
        inscricao_estadual, endereco, numero, complemento, bairro, cidade, uf, cep, e_mail, contato,
        id_entidade, sequencial_regiao_venda, sequencial_tipo_cliente, id_setor_entrega,
        id_janela_entrega, id_integracao_ravex, latitude, longitude, ativo_inativo)
SELECT 20000 + i,
       (ARRAY['Açougue', 'Supermercado', 'Restaurante', 'Churrascaria', 'Mercearia',
              'Empório', 'Padaria e Confeitaria', 'Casa de Carnes'])[1 + i % 8] || ' '
           || (ARRAY['São Jorge', 'Irmãos Araújo', 'Boa Vista', 'Conceição', 'Três Corações',
                     'União', 'Estrela do Sul', 'Paraíso', 'Bom Preço', 'Gaúcho', 'Ipê Amarelo',
                     'Nossa Senhora Aparecida', 'Jequitibá', 'Sabiá', 'Capivari', 'Itaúna',
                     'Peçanha & Filhos', 'Guaraná', 'Maracanã', 'Pioneiro'])[1 + (i * 7) % 20]
           || ' ' || (ARRAY['Ltda', 'ME', 'EIRELI', 'S.A.'])[1 + i % 4],
       (ARRAY['São Jorge', 'Araújo', 'Boa Vista', 'Conceição', 'Três Corações', 'União',
              'Estrela', 'Paraíso', 'Bom Preço', 'Gaúcho', 'Ipê', 'Aparecida', 'Jequitibá',
              'Sabiá', 'Capivari', 'Itaúna', 'Peçanha', 'Guaraná', 'Maracanã', 'Pioneiro'])[1 + (i * 7) % 20]
           || ' ' || (ARRAY['Centro', 'Vila Nova', 'Jardim', 'Matriz', 'Filial 2'])[1 + i % 5],
       CASE WHEN i % 17 = 0 THEN 'F' ELSE 'J' END,
       lpad((10000000 + i * 7919 % 89999999)::text, 8, '0') || '/0001-' || lpad((i % 97)::text, 2, '0'),
       CASE WHEN i % 17 = 0 THEN 'ISENTO' ELSE lpad((i * 104729 % 999999999)::text, 9, '0') END,
       (ARRAY['Rua', 'Avenida', 'Travessa', 'Alameda', 'Rodovia'])[1 + i % 5] || ' '
           || (ARRAY['Marechal Deodoro', 'Dom Pedro II', 'São João', 'das Acácias', 'Tiradentes',
                     'Conselheiro Furtado', 'Barão de Mauá', 'José Bonifácio', 'XV de Novembro',
                     'Getúlio Vargas', 'Visconde de Taunay', 'Padre Anchieta'])[1 + (i * 5) % 12],
       CASE WHEN i % 11 = 0 THEN NULL ELSE ((i * 37) % 2000 + 10)::text END,
       CASE WHEN i % 4 = 0 THEN 'Galpão ' || (i % 9 + 1) ELSE NULL END,
       (ARRAY['Centro', 'Vila Mariana', 'Jardim América', 'Boqueirão', 'Santa Felicidade',
              'Petrópolis', 'Água Verde', 'Bela Vista', 'São Cristóvão', 'Cidade Alta'])[1 + (i * 3) % 10],
       (ARRAY['São Paulo', 'Campinas', 'Ribeirão Preto', 'Londrina', 'Maringá', 'Caxias do Sul',
              'Blumenau', 'Uberlândia', 'Curitiba', 'Porto Alegre'])[1 + i % 10],
       (ARRAY['SP', 'SP', 'SP', 'PR', 'PR', 'RS', 'SC', 'MG', 'PR', 'RS'])[1 + i % 10],
       lpad((10000 + (i * 331) % 89999)::text, 5, '0') || '-' || lpad((i % 1000)::text, 3, '0'),
       CASE WHEN i % 3 = 0 THEN NULL ELSE 'compras' || i || '@cliente.example' END,
       (ARRAY['Sr. Antônio', 'Dona Célia', 'Sr. Joaquim', 'Dona Fátima', 'Sr. Benedito'])[1 + i % 5],
       100000 + i,
       1 + i % 6,
       CASE WHEN i % 9 = 0 THEN NULL ELSE 1 + i % 5 END,
       CASE WHEN i % 7 = 0 THEN NULL ELSE 1 + i % 6 END,
       CASE WHEN i % 5 = 0 THEN NULL WHEN i % 23 = 0 THEN 5 ELSE 1 + i % 4 END,
       CASE WHEN i % 2 = 0 THEN 900000 + i ELSE NULL END,
       round((-23.55 - (i % 50) / 100.0)::numeric, 6),
       round((-46.63 - (i % 70) / 100.0)::numeric, 6),
       'A'
  FROM generate_series(1, 420) AS i
ON CONFLICT DO NOTHING;

INSERT INTO velka_fin.entidade_telefone (id_entidade, sequencia, telefone)
SELECT 100000 + i, 1,
       '(' || (ARRAY['11', '19', '16', '43', '44', '54', '47', '34', '41', '51'])[1 + i % 10] || ') '
           || (3000 + (i * 17) % 6000) || '-' || lpad(((i * 7919) % 10000)::text, 4, '0')
  FROM generate_series(1, 420) AS i
 WHERE i % 13 <> 0
ON CONFLICT DO NOTHING;

-- A third of the customers receive at another address.
INSERT INTO velka_fin.local_entrega (sequencial_local_entrega, codigo_cliente, descricao, endereco,
        numero, complemento, bairro, cidade, uf, cep, latitude, longitude)
SELECT 5000 + i, 20000 + i, 'Depósito ' || i,
       'Estrada ' || (ARRAY['do Açude', 'da Várzea', 'São Sebastião', 'dos Imigrantes'])[1 + i % 4],
       CASE WHEN i % 6 = 0 THEN NULL ELSE ((i * 13) % 900 + 1)::text END,
       NULL,
       (ARRAY['Distrito Industrial', 'Zona Rural', 'Jardim Esperança'])[1 + i % 3],
       (ARRAY['Jundiaí', 'Sorocaba', 'Cascavel', 'Chapecó', 'Pelotas'])[1 + i % 5],
       (ARRAY['SP', 'SP', 'PR', 'SC', 'RS'])[1 + i % 5],
       lpad((13000 + (i * 211) % 80000)::text, 5, '0') || '-' || lpad((i * 7 % 1000)::text, 3, '0'),
       NULL, NULL
  FROM generate_series(1, 420) AS i
 WHERE i % 3 = 0
ON CONFLICT DO NOTHING;

-- Orders: about 900 per company over the last 63 days.
INSERT INTO velka_ven.pedido (sequencial_pedido, codigo_empresa, numero_pedido, codigo_cliente,
        codigo_cliente_remessa, sequencial_local_entrega, sequencial_categoria_pedido,
        codigo_representante, data_emissao, data_entrega, data_faturamento, fechado, situacao,
        situacao_sintegra, situacao_producao, observacao, hora_inicial, hora_final,
        sequencial_romaneio)
SELECT 100000 + n,
       e,
       50000 + n,
       20000 + c,
       CASE WHEN n % 41 = 0 THEN 20000 + 1 + (c + 5) % 420 ELSE NULL END,
       CASE WHEN c % 3 = 0 AND n % 2 = 0 THEN 5000 + c ELSE NULL END,
       1 + n % 4,
       1 + c % 6,
       current_date - d,
       current_date - d + 1 + (n % 3),
       CASE WHEN n % 5 = 0 THEN NULL ELSE current_date - d + (n % 2) END,
       CASE WHEN n % 29 = 0 THEN 0 ELSE 1 END,
       CASE WHEN n % 37 = 0 THEN 'C' WHEN n % 53 = 0 THEN 'R' WHEN n % 31 = 0 THEN 'F' ELSE 'L' END,
       CASE WHEN n % 19 = 0 THEN 'B' WHEN n % 4 = 0 THEN 'N' ELSE NULL END,
       CASE WHEN n % 13 = 0 THEN 'PR' WHEN n % 2 = 0 THEN 'FI' ELSE NULL END,
       CASE WHEN n % 6 = 0 THEN 'Entregar pela doca ' || (n % 4 + 1) || ' – conferir lacre'
            WHEN n % 10 = 1 THEN 'Ligar antes: cliente fecha às 16h' ELSE NULL END,
       CASE WHEN n % 8 = 0 THEN NULL ELSE 480 END,
       CASE WHEN n % 8 = 0 THEN NULL ELSE 480 + 10 + (n % 5) * 5 END,
       NULL
  FROM (SELECT n, 1 + n % 5 AS e, 1 + (n * 7919) % 420 AS c, (n * 31) % 63 AS d
          FROM generate_series(1, 4500) AS n) o
ON CONFLICT DO NOTHING;

-- One to six items per order; some labelled for stock already, some shipped.
INSERT INTO velka_ven.item_pedido (sequencial_pedido, sequencial_item_pedido, codigo_produto, quantidade,
        quantidade_peso, quantidade_expedido, expedido, modo_embarque, valor_unitario, rotulo)
SELECT 100000 + n, k,
       1000 + 1 + (n * 3 + k * 11) % 40,
       CASE WHEN (n + k) % 3 = 0 THEN (1 + (n * k) % 12)::numeric
            ELSE round((5 + (n * 17 + k * 29) % 120 + ((n + k) % 10) / 10.0)::numeric, 3) END,
       CASE WHEN n % 7 = 0 THEN round((4 + (n * 13 + k) % 110 + 0.25)::numeric, 3) ELSE NULL END,
       CASE WHEN n % 7 = 0 AND k % 2 = 0 THEN (1 + (n + k) % 10)::numeric ELSE NULL END,
       CASE WHEN n % 7 = 0 THEN 1 ELSE 0 END,
       CASE WHEN n % 14 = 0 THEN 'B' ELSE 'N' END,
       round((12 + (n * 7 + k * 3) % 60 + ((n * k) % 100) / 100.0)::numeric, 2),
       CASE WHEN n % 43 = 0 THEN 'ROT' || n || '-' || k ELSE NULL END
  FROM generate_series(1, 4500) AS n, generate_series(1, 6) AS k
 WHERE k <= 1 + n % 6
ON CONFLICT DO NOTHING;

-- About a sixth of the orders went to a planner already.
INSERT INTO velka_ven.pedido_integracao (id_pedido_integracao, sequencial_pedido, situacao_pedido,
        situacao_integracao, nome_arquivo)
SELECT nextval('velka_ven.sq_pedido_integracao'), p.sequencial_pedido, p.situacao, 'E',
       'PED' || to_char(p.data_emissao + interval '1 day', 'DDMMYYYY') || '_183015.txt'
  FROM velka_ven.pedido p
 WHERE p.sequencial_pedido % 6 = 0
ON CONFLICT DO NOTHING;

-- Visilog customers sent before; some of them to be sent again.
INSERT INTO velka_ven.cliente_integracao (id_cliente_integracao, codigo_cliente, situacao_integracao,
        nome_arquivo)
SELECT nextval('velka_ven.sq_cliente_integracao'), 20000 + i,
       CASE WHEN i % 8 = 0 THEN 'P' ELSE 'E' END,
       'CLI01012026_080000.xls'
  FROM generate_series(1, 420) AS i
 WHERE i % 4 = 0
ON CONFLICT DO NOTHING;
