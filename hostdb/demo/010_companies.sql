-- Demo companies, with the accents the host's data carries.
INSERT INTO velka_fis.empresa (codigo_empresa, razao_social, nome_fantasia) VALUES
    (1, 'Frigorífico São João Ltda', 'São João'),
    (2, 'Distribuidora de Carnes Paraná S.A.', 'Carnes Paraná'),
    (3, 'Açougue e Comércio Irmãos Gonçalves', 'Irmãos Gonçalves')
ON CONFLICT (codigo_empresa) DO NOTHING;
