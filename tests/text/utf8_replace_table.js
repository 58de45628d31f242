// Writes utf8_replace_table.tsv, whose opening lines say what it holds:
//
//     node tests/text/utf8_replace_table.js > tests/text/utf8_replace_table.tsv
//
// Each row: the line, the pattern and the template as the engine takes them,
// the options (i: match case off and the "i" flag, w: whole word, u: only the
// "u" flag), and "engine" for a row the archive tools' Python dialect reads
// otherwise.
"use strict";
const HEADER = `# Replacement in text that is past ASCII: each row is a file of one line (and
# its line feed), a Find pattern, a template and the options (i: match case
# off, w: whole word, -: neither); "want" is what ECMAScript's
# String.prototype.replace gives for the line with the global flag, "first"
# the text of the first match (- for none), both computed with node
# (utf8_replace_table.js: "i" where asked, "u" where astral characters are
# in play and for the Kelvin sign and the long s, whole words as look-arounds
# for letters, marks, decimal digits and connector punctuation; lines that are
# not UTF-8 read as Latin-1, one byte per character). "tools" says who runs the
# row: the engine only, or also the archive helper and the crateseek core,
# whose Python dialect reads those rows alike (its \\w, \\s and \\b are
# Unicode's, and it reads members as UTF-8). In every field a backslash
# escapes: \\\\, \\t, \\xHH for a byte, \\uHHHH for a character.
`;
const W = "[\\p{L}\\p{M}\\p{Nd}\\p{Pc}]";
const rows = [
  ["un café noir", "caf.", "tea", ""],
  ["un café noir", "[é]", "e", ""],
  ["файл и дом", "[а-я]+", "X", ""],
  ["ÀÉÎÕÜ", "[à-ü]+", "v", "i"],
  ["naïve ÉCOLE école", "école", "X", "i"],
  ["Ünïcödé", "^.{7}$", "7", ""],
  ["un café noir", "café", "thé", "w"],
  ["\u00a0x", "^\\sx", "y", ""],
  ["un cafés noir", "café", "thé", "w"],
  ["дом домик", "дом", "X", "w"],
  ["e\u0301 e", "e", "X", "w", "engine"],
  ["ДОМ дом Дом", "дом", "x", "i"],
  ["a😀b😀c", "😀", "-", "u"],
  ["x😀y", "^x.y$", "ok", "u"],
  ["😀😀", ".", "1", "u"],
  ["😀a😀", "[^a]", "_", "u"],
  ["😀", "x*", "-", "u"],
  ["é", "x*", "-", ""],
  ["aéЖ中b", "[à-中]+", "_", ""],
  ["ééx ex", "(é+)x", "<\\1>", ""],
  ["ñé", "(.)(.)", "\\2\\1", ""],
  ["é", "\\u00e9", "e", ""],
  ["é", "\\xe9", "e", ""],
  ["😀", "\\ud83d\\ude00", "smile", "u", "engine"],
  ["e\u0301x", "e.x", "Z", ""],
  ["a\u0085b\u3000c\u2003d\ufeffe", "\\s", "_", "", "engine"],
  ["K k \u212a", "k", "x", "iu"],
  ["S s \u017f", "s", "x", "iu"],
  ["I i ı İ", "i", "x", "i", "engine"],
  ["çà va", "\\w+", "w", "", "engine"],
  ["x\u2028y", "x.y", "z", "", "engine"],
];
function jsTemplate(t) { return t.replace(/\$/g, "$$$$").replace(/\\(\d)/g, "$$$1"); }
// A field of the table: every backslash escapes (\\\\, \\t, \\xHH for a
// byte, \\uHHHH for a character), and characters that do not show are escaped.
function field(s) {
  if (Buffer.isBuffer(s)) {
    let out = "";
    for (const b of s) out += b >= 0x20 && b < 0x7f ? (b === 0x5c ? "\\\\" : String.fromCharCode(b)) : "\\x" + b.toString(16).padStart(2, "0");
    return out;
  }
  let out = "";
  for (const ch of s) {
    const cp = ch.codePointAt(0);
    if (ch === "\\") out += "\\\\";
    else if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || (/[\p{M}\p{Z}\p{Cf}]/u.test(ch) && ch !== " ") || cp === 0x212a)
      out += "\\u" + cp.toString(16).padStart(4, "0");
    else out += ch;
  }
  return out;
}
process.stdout.write(HEADER);
console.log(["line", "find", "repl", "flags", "want", "first", "tools"].join("\t"));
for (const [line, pat, tmpl, opts, tools] of rows) {
  let src = pat, flags = "g";
  if (opts.includes("i")) flags += "i";
  if (opts.includes("u") || opts.includes("w")) flags += "u";
  if (opts.includes("w")) src = `(?<!${W})(?:${pat})(?!${W})`;
  const re = new RegExp(src, flags);
  const got = line.replace(re, jsTemplate(tmpl));
  const first = new RegExp(src, flags.replace("g", "")).exec(line);
  const f = (opts.includes("i") ? "i" : "") + (opts.includes("w") ? "w" : "") || "-";
  console.log([field(line), field(pat), field(tmpl), f, field(got), first ? field(first[0]) : "-",
               tools || "all"].join("\t"));
}
const bytesRows = [
  [Buffer.from("caf\xe9 noir", "latin1"), "caf.", "tea"],
  [Buffer.from("caf\xe9 noir", "latin1"), "\\xe9", "e"],
  [Buffer.from("caf\xe9 noir", "latin1"), "[^a-z ]", "E"],
  [Buffer.concat([Buffer.from("café ", "utf8"), Buffer.from([0xff])]), "caf.", "tea"],
];
for (const [buf, pat, tmpl] of bytesRows) {
  const text = buf.toString("latin1");
  const got = Buffer.from(text.replace(new RegExp(pat, "g"), jsTemplate(tmpl)), "latin1");
  const first = new RegExp(pat).exec(text);
  console.log([field(buf), field(pat), field(tmpl), "-", field(got),
               first ? field(Buffer.from(first[0], "latin1")) : "-", "engine"].join("\t"));
}
