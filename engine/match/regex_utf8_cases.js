// Writes regex_utf8_cases.inc: random patterns over non-ASCII letters,
// combining marks and astral characters, each searched in random UTF-8
// subjects by ECMAScript's RegExp (with the "u" flag, so that an astral
// character is one character), with the match and its groups as UTF-8
// byte offsets.
//
//     node engine/match/regex_utf8_cases.js > engine/match/regex_utf8_cases.inc
"use strict";

let seed = 20261231;
function rand(n) {  // 0 .. n-1, from a fixed linear congruential sequence
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return Math.floor((seed / 2147483648) * n);
}
function pick(list) { return list[rand(list.length)]; }

const ATOMS = ["a", "é", "É", "ж", "Ж", "😀", "\u0301", "_", " ", "1", ".",
  "\\s", "\\S", "\\w", "\\W", "\\d", "[é-ü]", "[^é]", "[а-я]", "[^a]",
  "[😀a]", "[^😀]", "\\u00e9", "\\xe9", "\\u0436", "[\\u00c0-\\u00ff]", "[\\s\\d]"];
const QUANTIFIERS = ["*", "+", "?", "{1,2}", "{2}", "*?", "+?", "??"];
const ALPHABET = ["a", "é", "É", "e\u0301", "ж", "Ж", "😀", "_", " ", "1",
  "\u00a0", "\u3000", "ü", "ÿ"];

let groups = 0;
let closed = [];  // the groups a reference may name: the grammar takes none to an open one
function atom(depth) {
  const kind = rand(10);
  if (depth < 2 && kind === 0) {
    const open = pick(["?:", "?=", "?!", "", ""]);
    const number = open === "" ? ++groups : 0;
    const inner = alternation(depth + 1);
    if (number) closed.push(number);
    return "(" + open + inner + ")";
  }
  if (kind === 1 && closed.length > 0) return "\\" + pick(closed);
  return pick(ATOMS);
}
function term(depth) {
  if (rand(8) === 0) return pick(["^", "$", "\\b", "\\B"]);
  let t = atom(depth);
  if (rand(3) === 0) t += pick(QUANTIFIERS);
  return t;
}
function sequence(depth) {
  let s = "";
  for (let n = 1 + rand(3); n > 0; --n) s += term(depth);
  return s;
}
function alternation(depth) {
  let s = sequence(depth);
  while (rand(6) === 0) s += "|" + sequence(depth);
  return s;
}

function utf8_offset(s, index) { return Buffer.byteLength(s.slice(0, index), "utf8"); }
function cstr(s) {
  let out = '"';
  for (const ch of s) {
    const cp = ch.codePointAt(0);
    if (ch === '"' || ch === "\\") out += "\\" + ch;
    else if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || /[\p{M}\p{Z}]/u.test(ch) && ch !== " ")
      out += "\\u" + cp.toString(16).padStart(4, "0");
    else if (ch === "?" && out.endsWith("?")) out += "\\?";  // no trigraph
    else out += ch;
  }
  return out + '"';
}

console.log("// Made by regex_utf8_cases.js; see there.");
let made = 0;
while (made < 600) {
  groups = 0;
  closed = [];
  const pattern = alternation(0);
  const icase = rand(4) === 0;
  let re;
  try {
    re = new RegExp(pattern, icase ? "diu" : "du");
  } catch (e) {
    continue;
  }
  let subject = "";
  for (let n = rand(7); n > 0; --n) subject += pick(ALPHABET);
  const m = re.exec(subject);
  let spans = "";
  if (m) {
    const parts = [];
    for (const span of m.indices) {
      parts.push(span === undefined ? "{kUnset, kUnset}"
          : `{${utf8_offset(subject, span[0])}, ${utf8_offset(subject, span[1])}}`);
    }
    spans = parts.join(", ");
  }
  console.log(`    {${cstr(pattern)}, ${icase}, ${cstr(subject)}, ${m ? "true" : "false"}, {${spans}}},`);
  ++made;
}
