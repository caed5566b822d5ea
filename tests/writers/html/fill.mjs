// Writes a data object into a page template the way the program's page writer does: the template is
// split at its one placeholder, and the JSON text goes between the two halves with every "<", ">" and
// "&" written as a \u escape, so that no "</script>" or "<!--" inside a string can end the data block.
//
// As a command: node fill.mjs TEMPLATE DATA.json OUT.html
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const PLACEHOLDER = '@@NAVDIGEST_DATA@@';

export function escapeJson(text) {
    return text.replace(/[<>&\u2028\u2029]/g, c => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
}

export function fill(template, data) {
    const at = template.indexOf(PLACEHOLDER);
    if (at < 0 || template.indexOf(PLACEHOLDER, at + 1) >= 0) {
        throw new Error('the template must hold the placeholder ' + PLACEHOLDER + ' exactly once');
    }
    return template.slice(0, at) + escapeJson(JSON.stringify(data)) + template.slice(at + PLACEHOLDER.length);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
    const [template, data, out] = process.argv.slice(2);
    if (!out) {
        console.error('usage: node fill.mjs TEMPLATE DATA.json OUT.html');
        process.exit(2);
    }
    writeFileSync(out, fill(readFileSync(template, 'utf8'), JSON.parse(readFileSync(data, 'utf8'))));
}
