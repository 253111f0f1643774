// Validates glTF binary files with the Khronos glTF validator.
//   node validate_glb.mjs FILE...
// Prints one line per file with its counts of errors, warnings, infos and
// hints, then every error and warning. Exits 1 when any file has an error or a
// warning, 2 when a file cannot be read.
import { readFile } from 'node:fs/promises';
import validator from 'gltf-validator';

let failed = false;
for (const path of process.argv.slice(2)) {
    let bytes;
    try {
        bytes = new Uint8Array(await readFile(path));
    } catch (error) {
        console.log(`${path}: cannot be read: ${error.message}`);
        process.exit(2);
    }
    const report = await validator.validateBytes(bytes, { uri: path, maxIssues: 0 });
    const issues = report.issues;
    console.log(`${path}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ` +
                `${issues.numInfos} infos, ${issues.numHints} hints`);
    for (const message of issues.messages) {
        if (message.severity <= 1) {
            const kind = message.severity === 0 ? 'error' : 'warning';
            console.log(`  ${kind} ${message.code} at ${message.pointer ?? ''}: ${message.message}`);
        }
    }
    if (issues.numErrors > 0 || issues.numWarnings > 0) failed = true;
}
process.exit(failed ? 1 : 0);
