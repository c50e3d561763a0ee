#!/usr/bin/python3
# Builds the golden remittance and return files of the file tests from the banks' layout tables:
# each record is a list of (first position, width, text) that must tile the whole record.
# Run it again after changing the batch below: /usr/bin/python3 make_golden.py
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def record(length, fields):
    line = [None] * length
    for pos, width, text in fields:
        assert len(text) == width, (pos, width, text)
        for i, ch in enumerate(text):
            assert line[pos - 1 + i] is None, ('overlap at', pos + i)
            line[pos - 1 + i] = ch
    assert None not in line, ('gap at', line.index(None) + 1)
    return ''.join(line)


def save(name, lines, length):
    for l in lines:
        assert len(l) == length
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(''.join(l + '\r\n' for l in lines).encode('cp1252'))


B = lambda n: ' ' * n
Z = lambda n: '0' * n
L = lambda s, n: (s + ' ' * n)[:n]          # left-aligned, blanks
R = lambda s, n: ('0' * n + s)[-n:]         # right-aligned, zeros

# The batch (the same values stand in FilesTest.cpp).
CNPJ_CEDENTE = '12345678000195'
NOME_CEDENTE = 'FRIGORIFICO SAO JOAO LTDA'     # "Frigorífico São João Ltda" folded
AG, DAG, CONTA, DCONTA = '1234', '5', '12345678', '9'
COD_CED = '123456'

# ----- bank 104, CNAB 240 remittance -----------------------------------------------------------
# account check digit: Modulo 11 (weights 2..9) of agency:5 + account:12
def m11(t):
    s, w = 0, 2
    for c in reversed(t):
        s += int(c) * w
        w = 2 if w == 9 else w + 1
    d = 11 - s % 11
    return '0' if d > 9 else str(d)


DV_CONTA = m11(R(AG, 5) + R(CONTA, 12))

header = record(240, [
    (1, 3, '104'), (4, 4, '0000'), (8, 1, '0'), (9, 9, B(9)), (18, 1, '2'), (19, 14, CNPJ_CEDENTE),
    (33, 16, R(COD_CED, 16)), (49, 4, B(4)), (53, 5, R(AG, 5)), (58, 1, DAG), (59, 12, R(CONTA, 12)),
    (71, 1, DCONTA), (72, 1, DV_CONTA), (73, 30, L(NOME_CEDENTE, 30)),
    (103, 30, L('CAIXA ECONOMICA FEDERAL', 30)), (133, 10, B(10)), (143, 1, '1'),
    (144, 8, '15032025'), (152, 6, '102030'), (158, 6, '000042'), (164, 3, '030'), (167, 5, Z(5)),
    (172, 20, B(20)), (192, 20, B(20)), (212, 29, B(29))])
lote = record(240, [
    (1, 3, '104'), (4, 4, '0001'), (8, 1, '1'), (9, 1, 'R'), (10, 2, '01'), (12, 2, '00'),
    (14, 3, '020'), (17, 1, ' '), (18, 1, '2'), (19, 15, R(CNPJ_CEDENTE, 15)),
    (34, 16, R(COD_CED, 16)), (50, 4, B(4)), (54, 5, R(AG, 5)), (59, 1, DAG),
    (60, 12, R(CONTA, 12)), (72, 1, DCONTA), (73, 1, DV_CONTA), (74, 30, L(NOME_CEDENTE, 30)),
    (104, 40, B(40)), (144, 40, B(40)), (184, 8, '00000042'), (192, 8, '15032025'),
    (200, 41, B(41))])


def seg_p(seq, mov, nn, emissao, seu, venc, valor, especie, aceite, emissao_doc, juros, desconto,
          iof, abat, protesto, baixa):
    return record(240, [
        (1, 3, '104'), (4, 4, '0001'), (8, 1, '3'), (9, 5, R(str(seq), 5)), (14, 1, 'P'),
        (15, 1, ' '), (16, 2, mov), (18, 5, R(AG, 5)), (23, 1, DAG), (24, 12, R(CONTA, 12)),
        (36, 1, DCONTA), (37, 1, DV_CONTA), (38, 9, B(9)), (47, 11, R(nn, 11)), (58, 3, '111'),
        (61, 2, emissao), (63, 11, R(seu, 11)), (74, 4, B(4)), (78, 8, venc), (86, 15, valor),
        (101, 5, Z(5)), (106, 1, ' '), (107, 2, especie), (109, 1, aceite), (110, 8, emissao_doc),
        (118, 24, juros), (142, 24, desconto), (166, 15, iof), (181, 15, abat),
        (196, 25, L(seu, 25)), (221, 3, protesto), (224, 4, baixa), (228, 2, '09'),
        (230, 11, B(11))])


def seg_q(seq, mov, insc, doc, nome, endereco, bairro, cep, cidade, uf):
    return record(240, [
        (1, 3, '104'), (4, 4, '0001'), (8, 1, '3'), (9, 5, R(str(seq), 5)), (14, 1, 'Q'),
        (15, 1, ' '), (16, 2, mov), (18, 1, insc), (19, 15, R(doc, 15)), (34, 40, L(nome, 40)),
        (74, 40, L(endereco, 40)), (114, 15, L(bairro, 15)), (129, 8, cep), (137, 15, L(cidade, 15)),
        (152, 2, uf), (154, 1, '0'), (155, 15, Z(15)), (170, 71, B(71))])


p1 = seg_p(1, '01', '1400000001', '22', '1001', '10042025', R('150075', 15), '02', 'N', '10032025',
           '4' + Z(8) + Z(15), '0' + Z(8) + Z(15), Z(15), Z(15), '300', '2000')
q1 = seg_q(2, '01', '1', '12345678901', 'JOSE DA SILVA', 'RUA DAS FLORES 100 AP 1', 'CENTRO',
           '01310100', 'SAO PAULO', 'SP')
p2 = seg_p(3, '02', '1400000002', '11', '1002', '10042025', R('20000', 15), '12', 'A', '10032025',
           '1' + '11042025' + R('50', 15), '1' + '05042025' + R('1000', 15), Z(15), R('500', 15),
           '110', '2000')
q2 = seg_q(4, '02', '2', '98765432000110', 'ACOUGUE BOI GORDO ME', 'AV. BRASIL 2000 ', 'JARDIM',
           '90000000', 'PORTO ALEGRE', 'RS')
trailer_lote = record(240, [(1, 3, '104'), (4, 4, '0001'), (8, 1, '5'), (9, 9, B(9)),
                            (18, 6, '000006'), (24, 23, Z(23)), (47, 23, B(23)), (70, 23, Z(23)),
                            (93, 148, B(148))])
trailer = record(240, [(1, 3, '104'), (4, 4, '9999'), (8, 1, '9'), (9, 9, B(9)), (18, 6, '000001'),
                       (24, 6, '000008'), (30, 211, B(211))])
save('remessa_104_cnab240.txt', [header, lote, p1, q1, p2, q2, trailer_lote, trailer], 240)

# ----- bank 104, CNAB 240 return (T and U segments) ---------------------------------------------
ret_header = header[:142] + '2' + header[143:]
ret_lote = lote[:8] + 'T01' + lote[11:]


def seg_t(seq, occ, nn, seu, venc, valor, insc, doc, nome, tarifa, motivo):
    return record(240, [
        (1, 3, '104'), (4, 4, '0001'), (8, 1, '3'), (9, 5, R(str(seq), 5)), (14, 1, 'T'),
        (15, 1, ' '), (16, 2, occ), (18, 29, B(29)), (47, 10, nn), (57, 2, B(2)), (59, 11, seu),
        (70, 4, B(4)), (74, 8, venc), (82, 15, valor), (97, 36, B(36)), (133, 1, insc),
        (134, 15, doc), (149, 40, L(nome, 40)), (189, 10, B(10)), (199, 15, tarifa),
        (214, 10, motivo), (224, 17, B(17))])


def seg_u(seq, juros, desconto, abat, iof, outras_desp, outros_cred, credito):
    return record(240, [
        (1, 3, '104'), (4, 4, '0001'), (8, 1, '3'), (9, 5, R(str(seq), 5)), (14, 1, 'U'),
        (15, 1, ' '), (16, 2, '06'), (18, 15, juros), (33, 15, desconto), (48, 15, abat),
        (63, 15, iof), (78, 30, Z(30)), (108, 15, outras_desp), (123, 15, outros_cred),
        (138, 8, Z(8)), (146, 8, credito), (154, 87, B(87))])


t1 = seg_t(1, '06', '1400000001', '00000001001', '10042025', R('150075', 15), '1',
           R('12345678901', 15), 'JOSE DA SILVA', R('250', 15), B(10))
u1 = seg_u(2, R('120', 15), Z(15), Z(15), Z(15), R('100', 15), R('30', 15), '11042025')
t2 = seg_t(3, '03', '1400000002', '00000001002', '10042025', R('20000', 15), '2',
           R('98765432000110', 15), 'ACOUGUE BOI GORDO ME', Z(15), 'A1B2C3D4E5')
u2 = seg_u(4, Z(15), R('1000', 15), R('500', 15), Z(15), Z(15), Z(15), '00000000')
ret_trailer_lote = trailer_lote
save('retorno_104_cnab240.txt', [ret_header, ret_lote, t1, u1, t2, u2, ret_trailer_lote, trailer],
     240)

# ----- bank 104, CNAB 400 ---------------------------------------------------------------------
# nosso-número digit: Modulo 11 of the number widened to 17 digits
h400 = record(400, [(1, 11, '01REMESSA01'), (12, 15, L('COBRANCA', 15)), (27, 4, AG),
                    (31, 11, R(CONTA, 11)), (42, 1, DCONTA), (43, 4, B(4)),
                    (47, 30, L(NOME_CEDENTE, 30)), (77, 3, '104'), (80, 15, L('C ECON FEDERAL', 15)),
                    (95, 6, '150325'), (101, 289, B(289)), (390, 5, '00042'), (395, 6, '000001')])


def d400(seq, insc_ced, seu, nn, venc, valor, emissao_doc, insc, doc, nome, endereco, bairro, cep,
         cidade, uf):
    return record(400, [
        (1, 1, '1'), (2, 2, insc_ced), (4, 14, CNPJ_CEDENTE), (18, 4, AG), (22, 11, R(CONTA, 11)),
        (33, 1, DCONTA), (34, 2, B(2)), (36, 2, '00'), (38, 25, L(seu, 25)), (63, 10, nn),
        (73, 1, m11(R(nn, 17))), (74, 3, B(3)), (77, 30, L('PROTESTAR APOS  5 DIAS', 30)),
        (107, 2, '09'), (109, 2, '01'), (111, 10, L(seu, 10)), (121, 6, venc), (127, 13, valor),
        (140, 3, '104'), (143, 5, Z(5)), (148, 2, '09'), (150, 1, 'N'), (151, 6, emissao_doc),
        (157, 4, B(4)), (161, 58, Z(58)), (219, 2, insc), (221, 14, R(doc, 14)),
        (235, 40, L(nome, 40)), (275, 40, L(endereco, 40)), (315, 12, L(bairro, 12)),
        (327, 8, cep), (335, 15, L(cidade, 15)), (350, 2, uf), (352, 16, Z(16)), (368, 22, B(22)),
        (390, 4, '0000'), (394, 1, '1'), (395, 6, R(str(seq), 6))])


d1 = d400(2, '02', '1001', '1400000001', '100425', R('150075', 13), '100325', '01', '12345678901',
          'JOSE DA SILVA', 'RUA DAS FLORES 100 AP 1', 'CENTRO', '01310100', 'SAO PAULO', 'SP')
d2 = d400(3, '02', '1002', '1400000002', '100425', R('20000', 13), '100325', '02', '98765432000110',
          'ACOUGUE BOI GORDO ME', 'AV. BRASIL 2000 ', 'JARDIM', '90000000', 'PORTO ALEGRE', 'RS')
t400 = record(400, [(1, 1, '9'), (2, 393, B(393)), (395, 6, '000004')])
save('remessa_104_cnab400.txt', [h400, d1, d2, t400], 400)

rh400 = record(400, [(1, 19, '02RETORNO01COBRANCA'), (20, 27, B(27)), (47, 30, L(NOME_CEDENTE, 30)),
                     (77, 3, '104'), (80, 15, L('C ECON FEDERAL', 15)), (95, 6, '150325'),
                     (101, 289, B(289)), (390, 5, '00042'), (395, 6, '000001')])


def r400(seq, seu, nn, occ, valor, tarifa, iof, abat, desc, juros, outros, credito, nome):
    return record(400, [
        (1, 1, '1'), (2, 2, '02'), (4, 14, CNPJ_CEDENTE), (18, 4, AG), (22, 11, R(CONTA, 11)),
        (33, 1, DCONTA), (34, 4, B(4)), (38, 25, L(seu, 25)), (63, 10, nn), (73, 7, B(7)),
        (80, 3, occ), (83, 24, B(24)), (107, 2, '09'), (109, 44, B(44)), (153, 13, valor),
        (166, 10, B(10)), (176, 13, tarifa), (189, 26, B(26)), (215, 13, iof), (228, 13, abat),
        (241, 13, desc), (254, 13, Z(13)), (267, 13, juros), (280, 13, outros), (293, 1, ' '),
        (294, 6, credito), (300, 25, B(25)), (325, 30, L(nome, 30)), (355, 40, B(40)),
        (395, 6, R(str(seq), 6))])


r1 = r400(2, '1001', '1400000001', '021', R('150075', 13), R('250', 13), Z(13), Z(13), Z(13),
          R('120', 13), R('30', 13), '110425', 'JOSE DA SILVA')
r2 = r400(3, '1002', '1400000002', '013', R('20000', 13), Z(13), Z(13), R('500', 13),
          R('1000', 13), Z(13), Z(13), '000000', 'ACOUGUE BOI GORDO ME')
save('retorno_104_cnab400.txt', [rh400, r1, r2, t400], 400)

# ----- banks 341 and 653, CNAB 400 --------------------------------------------------------------
def h341(code, name):
    return record(400, [(1, 11, '01REMESSA01'), (12, 15, L('COBRANCA', 15)), (27, 4, AG),
                        (31, 2, '00'), (33, 5, R(CONTA, 5)), (38, 1, DCONTA), (39, 8, B(8)),
                        (47, 30, L(NOME_CEDENTE, 30)), (77, 3, code), (80, 15, L(name, 15)),
                        (95, 6, '150325'), (101, 294, B(294)), (395, 6, '000001')])


def d341(code, seq, nn, occ, doc_num, venc, valor, especie, aceite, juros, data_desc, desc, iof,
         abat, insc, doc, nome, endereco, bairro, cep, cidade, uf, seu):
    return record(400, [
        (1, 1, '1'), (2, 2, '02'), (4, 14, CNPJ_CEDENTE), (18, 4, AG), (22, 2, '00'),
        (24, 5, R(CONTA, 5)), (29, 1, DCONTA), (30, 8, B(8)), (38, 25, L(seu, 25)), (63, 8, nn),
        (71, 13, Z(13)), (84, 3, '109'), (87, 21, B(21)), (108, 1, 'I'), (109, 2, occ),
        (111, 10, L(doc_num, 10)), (121, 6, venc), (127, 13, valor), (140, 3, code),
        (143, 5, '00000'), (148, 2, especie), (150, 1, aceite), (151, 6, '100325'),
        (157, 4, B(4)), (161, 13, juros), (174, 6, data_desc), (180, 13, desc), (193, 13, iof),
        (206, 13, abat), (219, 2, insc), (221, 14, R(doc, 14)), (235, 30, L(nome, 30)),
        (265, 10, B(10)), (275, 40, L(endereco, 40)), (315, 12, L(bairro, 12)), (327, 8, cep),
        (335, 15, L(cidade, 15)), (350, 2, uf), (352, 43, B(43)), (395, 6, R(str(seq), 6))])


for code, name in (('341', 'BANCO ITAU S.A.'), ('653', 'BANCO INDUSVAL ')):
    lines = [h341(code, name),
             d341(code, 2, '12345678', '01', '1001', '100425', R('150075', 13), '01', 'N', Z(13),
                  '000000', Z(13), Z(13), Z(13), '01', '12345678901', 'JOSE DA SILVA',
                  'RUA DAS FLORES 100 AP 1', 'CENTRO', '01310100', 'SAO PAULO', 'SP', 'NF-1001'),
             d341(code, 3, '12345679', '02', '1002', '100425', R('20000', 13), '02', 'A', R('50', 13),
                  '050425', R('1000', 13), Z(13), R('500', 13), '02', '98765432000110',
                  'ACOUGUE BOI GORDO ME', 'AV. BRASIL 2000 ', 'JARDIM', '90000000', 'PORTO ALEGRE',
                  'RS', 'NF-1002'),
             record(400, [(1, 1, '9'), (2, 393, B(393)), (395, 6, '000004')])]
    save('remessa_%s_cnab400.txt' % code, lines, 400)

rh341 = record(400, [(1, 19, '02RETORNO01COBRANCA'), (20, 27, B(27)), (47, 30, L(NOME_CEDENTE, 30)),
                     (77, 3, '341'), (80, 15, L('BANCO ITAU S.A.', 15)), (95, 6, '150325'),
                     (101, 8, B(8)), (109, 5, '00042'), (114, 281, B(281)), (395, 6, '000001')])


def rd341(seq, seu, nn, occ, valor, especie, tarifa, iof, abat, desc, juros, outros, credito, nome):
    return record(400, [
        (1, 1, '1'), (2, 2, '02'), (4, 14, CNPJ_CEDENTE), (18, 4, AG), (22, 2, '00'),
        (24, 5, R(CONTA, 5)), (29, 1, DCONTA), (30, 8, B(8)), (38, 25, L(seu, 25)), (63, 8, nn),
        (71, 12, B(12)), (83, 3, '109'), (86, 23, B(23)), (109, 2, occ), (111, 42, B(42)),
        (153, 13, valor), (166, 8, B(8)), (174, 2, especie), (176, 13, tarifa), (189, 26, B(26)),
        (215, 13, iof), (228, 13, abat), (241, 13, desc), (254, 13, Z(13)), (267, 13, juros),
        (280, 13, outros), (293, 3, B(3)), (296, 6, credito), (302, 23, B(23)),
        (325, 30, L(nome, 30)), (355, 40, B(40)), (395, 6, R(str(seq), 6))])


rlines = [rh341,
          rd341(2, 'NF-1001', '12345678', '06', R('150075', 13), '01', R('250', 13), Z(13), Z(13),
                Z(13), R('120', 13), R('30', 13), '110425', 'JOSE DA SILVA'),
          rd341(3, 'NF-1002', '12345679', '57', R('20000', 13), '  ', Z(13), Z(13), R('500', 13),
                R('1000', 13), Z(13), Z(13), '000000', 'ACOUGUE BOI GORDO ME'),
          record(400, [(1, 1, '9'), (2, 393, B(393)), (395, 6, '000004')])]
save('retorno_341_cnab400.txt', rlines, 400)
