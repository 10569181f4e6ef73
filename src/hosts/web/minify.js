// Shrinks the page's script in place after the link: Emscripten's own pass
// only strips the blanks, so the names of its runtime and of page.js stay
// long. Terser (Debian's node-terser) compresses and renames what no other
// file reaches; the module's imports and exports go by quoted names and
// keep them.
//
//   node minify.js zyrapp.js
'use strict';
const fs = require('fs');
let terser;
try {
  terser = require('terser');
} catch (error) {
  console.error('minify.js: Terser is missing: install node-terser (tools/deps --web) ' +
                'and set NODE_PATH=/usr/share/nodejs');
  process.exit(1);
}

const file = process.argv[2];
terser.minify(fs.readFileSync(file, 'utf8'), {
  ecma: 2018,
  toplevel: true,
  compress: {passes: 2},
  mangle: {toplevel: true},
}).then((result) => {
  fs.writeFileSync(file, result.code);
}, (error) => {
  console.error(`minify.js: ${file}: ${error.message}`);
  process.exit(1);
});
