-- Demo settings of the registry, postal-code and Visilog services. Every address points at a
-- host that does not exist (.invalid), so the demo never reaches a real service; scripts/demo.sh
-- points the Visilog address at its local stand-in for each run.

UPDATE velka_fis.empresa SET uf = 'SP', cgc = COALESCE(cgc, '11222333000181') WHERE codigo_empresa = 1;
UPDATE velka_fis.empresa SET uf = 'PR', cgc = COALESCE(cgc, '22333444000192') WHERE codigo_empresa = 2;
UPDATE velka_fis.empresa SET uf = 'RS' WHERE codigo_empresa IN (3, 4, 5);

-- The demo companies have no e-document parameters (velka_nfe.parametros): the registry check
-- of Gerar records their customers as not consulted without a network call.

UPDATE velka.config_velka SET
    url_ws_visilog = 'https://visilog.example.invalid',
    conta_ws_visilog = 1000,
    local_ws_visilog = '001',
    url_ws_cep = 'https://cep.example.invalid',
    token_ws_cep = 'demo-token';

INSERT INTO velka_fin.cidade (id_cidade, codigo, descricao, uf, codigo_municipio_ibge)
SELECT v.id, v.id, v.descricao, v.uf, v.ibge
  FROM (VALUES (1, 'SÃO PAULO', 'SP', 3550308), (2, 'CURITIBA', 'PR', 4106902),
               (3, 'PORTO ALEGRE', 'RS', 4314902)) AS v (id, descricao, uf, ibge)
 WHERE NOT EXISTS (SELECT 1 FROM velka_fin.cidade);
SELECT setval('velka_fin.sq_cidade', CAST(GREATEST((SELECT max(id_cidade) FROM velka_fin.cidade), 1) AS bigint));
