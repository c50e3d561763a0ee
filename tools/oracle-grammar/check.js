#!/usr/bin/env node
// Parses statement texts with the ANTLR grammar of Oracle's SQL and PL/SQL (PlSqlParser of the
// grammars-v4 collection, as antlr4ts-sql ships it), independent of our own rules in
// scripts/check-sql.py.
//
//   check.js FILE.json     FILE holds [{"origin": "...", "text": "..."}, ...]; prints
//                          "origin: line:col message" for each text the grammar refuses, exit 1
//   check.js --self-test   the grammar refuses the forms Oracle refuses and takes ours
'use strict';

const fs = require('fs');
const { CharStreams, CommonTokenStream } = require('antlr4ts');
const { PredictionMode } = require('antlr4ts/atn/PredictionMode');
const { BailErrorStrategy } = require('antlr4ts/BailErrorStrategy');
const { DefaultErrorStrategy } = require('antlr4ts/DefaultErrorStrategy');
// The package's index pulls in antlr4ts modules in an order that breaks; the three it needs.
const { CaseChangingStream } = require('antlr4ts-sql/dist/src/models/CaseChangingStream');
const { PlSqlLexer } = require('antlr4ts-sql/dist/src/grammar-output/plsql/PlSqlLexer');
const { PlSqlParser } = require('antlr4ts-sql/dist/src/grammar-output/plsql/PlSqlParser');

function shortMessage(msg) {
    // "expecting {...}" lists hundreds of tokens: keep the start.
    const i = msg.indexOf(' expecting {');
    if (i >= 0 && msg.length - i > 80) return msg.slice(0, i) + ' expecting one of many';
    return msg;
}

function parse(text, sll) {
    const errors = [];
    const listener = {
        syntaxError: (_r, _o, line, col, msg) => errors.push(`${line}:${col + 1} ${shortMessage(msg)}`),
    };
    const lexer = new PlSqlLexer(new CaseChangingStream(CharStreams.fromString(text), true));
    lexer.removeErrorListeners();
    lexer.addErrorListener(listener);
    const parser = new PlSqlParser(new CommonTokenStream(lexer));
    parser.removeErrorListeners();
    parser.addErrorListener(listener);
    parser.interpreter.setPredictionMode(sll ? PredictionMode.SLL : PredictionMode.LL);
    parser.errorHandler = sll ? new BailErrorStrategy() : new DefaultErrorStrategy();
    const script = parser.sql_script();
    return { errors, units: script.unit_statement().length };
}

// The errors of one statement text: none when Oracle's grammar takes it as one statement.
function check(text) {
    let result;
    try {
        // The quick prediction first; the full one only when it fails, as ANTLR advises.
        result = parse(text, true);
        if (result.errors.length) result = parse(text, false);
    } catch (e) {
        result = parse(text, false);
    }
    const errors = result.errors;
    const block = /^\s*(begin|declare)\b/i.test(text);
    if (!errors.length && result.units !== 1)
        errors.push(`${result.units} statements where one was expected`);
    if (!errors.length && !block && /;\s*$/.test(text))
        errors.push("a ';' after a plain statement (Oracle's ORA-00911)");
    return errors;
}

// Forms Oracle refuses (the grammar must refuse them) and forms of ours it must take.
const SELF_TEST = [
    [false, 'SELECT a FROM t ORDER BY a LIMIT 10'],
    [false, 'SELECT CAST(a AS integer), b::text FROM t'],
    [false, 'INSERT INTO t (a, b) VALUES (1, 2), (3, 4)'],
    [false, 'SELECT * FROM (VALUES (1, 2), (3, 4)) v(a, b)'],
    [false, 'SELECT a FROM velka.t AS t'],
    [false, 'SELECT a FROM (SELECT 1 a FROM DUAL) AS x'],
    [false, 'UPDATE t SET a = 1 FROM u WHERE u.k = t.k'],
    [false, "SELECT a FROM t WHERE b ILIKE 'x'"],
    [false, 'DELETE FROM t WHERE a = :a;'],
    [false, 'SELECT a FROM t; SELECT b FROM u'],
    [false, 'MERGE INTO t USING u x ON t.k = x.k WHEN MATCHED THEN UPDATE SET a = 1'],
    [false, 'SELECT a FROM t WHERE a = :a AND'],
    [true, 'SELECT a FROM t WHERE b = :b'],
    [true, 'SELECT 1 AS a, :p_0 AS b FROM DUAL UNION ALL SELECT 2, :p_1 FROM DUAL'],
    [true, 'MERGE INTO velka_ven.pedido p USING (SELECT 1 AS k FROM DUAL) x ON (p.k = x.k) '
        + 'WHEN MATCHED THEN UPDATE SET a = x.k'],
    [true, 'BEGIN velka.pkg.p(:a); END;'],
    [true, 'BEGIN FOR r IN (SELECT numero FROM velka.clausula_in WHERE chave = 2) LOOP '
        + 'velka.p(r.numero); END LOOP; END;'],
    [true, 'SELECT SYSDATE "Data" FROM DUAL'],
    [true, 'SELECT velka.sq_romaneio.NEXTVAL SEQUENCIAL FROM DUAL'],
    [true, "SELECT SYS_CONTEXT('USERENV', 'SESSIONID') FROM DUAL"],
    [true, 'SELECT a FROM t ORDER BY a DESC NULLS FIRST'],
    [true, 'WITH b AS (SELECT 1 x FROM DUAL) SELECT x.* FROM (SELECT 1 AS ordem, b.* FROM b) x'],
];

function selfTest() {
    let bad = 0;
    for (const [good, text] of SELF_TEST) {
        const errors = check(text);
        if (good === (errors.length > 0)) {
            bad++;
            console.log(`self-test: ${good ? 'refused' : 'took'}: ${text}${errors.length ? ' (' + errors[0] + ')' : ''}`);
        }
    }
    console.log(`self-test ${bad ? 'FAILED' : 'passed'}`);
    return bad ? 1 : 0;
}

function main(argv) {
    if (argv.includes('--self-test')) return selfTest();
    if (argv.length !== 1) {
        console.error('usage: check.js FILE.json | --self-test');
        return 2;
    }
    const texts = JSON.parse(fs.readFileSync(argv[0], 'utf8'));
    let refused = 0;
    for (const { origin, text } of texts) {
        const errors = check(text);
        if (!errors.length) continue;
        refused++;
        const first = text.replace(/\s+/g, ' ').trim().slice(0, 160);
        console.log(`${origin}: ${errors[0]}\n    ${first}`);
    }
    console.log(`oracle grammar: ${texts.length - refused} of ${texts.length} statement(s) taken`);
    return refused ? 1 : 0;
}

if (require.main === module) process.exitCode = main(process.argv.slice(2));
else module.exports = { check };
