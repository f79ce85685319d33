import fs from 'node:fs';
import crypto from 'node:crypto';
const [out, ...scripts] = process.argv.slice(2);
const script = scripts.map((f) => fs.readFileSync(f, 'utf8')).join('\n');
const hash = crypto.createHash('sha256').update(script).digest('base64');
const lit = (s) => JSON.stringify(s);
fs.writeFileSync(out, `#include <string_view>
namespace spinrok::standin {
extern const std::string_view page_script = ${lit(script)};
extern const std::string_view page_script_hash = ${lit(`'sha256-${hash}'`)};
}
`);
