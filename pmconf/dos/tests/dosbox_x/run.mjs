// Runs one session of the DOS tests in DOSBox-X (the WebAssembly build of the
// npm package "emulators", installed beside this file by scripts/setup.sh):
//
//   node run.mjs <folder> <end line>
//
// <folder>/dosbox.conf is the configuration, every file under <folder>/c is put
// on the emulated drive (mounted as C: by the configuration's autoexec). The
// session ends when the console shows <end line> (the last line of the batch
// file): the drive's files then replace those of <folder>/c, so that what the
// DOS programs wrote, renamed or deleted is seen on the host. The console goes
// to <folder>/dosbox.log. The exit status is 0 when the end line came, 2 when
// the emulator could not start, 3 when it failed inside (its WebAssembly stopped
// with an error of its own, about one start in fifteen of a session of many
// short programs on the 80286: the drive is left as it was, and the caller may
// start it again); a hung guest is ended from outside.
import { createRequire } from "node:module";
import fs from "node:fs";
import path from "node:path";

const require = createRequire(import.meta.url);

const [folder, endLine] = process.argv.slice(2);
if (!folder || !endLine) {
    process.stderr.write("usage: node run.mjs <folder> <end line>\n");
    process.exit(2);
}
const drive = path.join(folder, "c");
const logFile = path.join(folder, "dosbox.log");
const log = (text) => fs.appendFileSync(logFile, text);

// The package sets a global object; its WebAssembly files lie in dist/.
require("emulators");
const emulators = globalThis.emulators;
emulators.pathPrefix = path.dirname(require.resolve("emulators")) + "/";

// The drive's files as the emulator takes them: fresh Uint8Arrays (a pooled
// Buffer hands it the bytes of its neighbours too).
function driveFiles(dir, prefix) {
    const files = [];
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
        const host = path.join(dir, entry.name);
        const name = prefix + entry.name;
        if (entry.isDirectory()) files.push(...driveFiles(host, name + "/"));
        else if (entry.isFile()) files.push({ path: name, contents: new Uint8Array(fs.readFileSync(host)) });
    }
    return files;
}

// The emulator keeps its configuration in .jsdos/, which is not the guest's.
const ownFolder = ".jsdos";

async function copyBack(ci, node, prefix) {
    for (const child of node.nodes ?? []) {
        const name = prefix + child.name;
        if (prefix === "" && child.name === ownFolder) continue;
        if (child.nodes === null) {
            fs.writeFileSync(path.join(drive, name), await ci.fsReadFile(name));
        } else {
            fs.mkdirSync(path.join(drive, name), { recursive: true });
            await copyBack(ci, child, name + "/");
        }
    }
}

for (const event of ["uncaughtException", "unhandledRejection"]) {
    process.on(event, (error) => {
        log(`\nDOSBox-X failed: ${error?.stack ?? error}\n`);
        process.exit(3);
    });
}

const conf = fs.readFileSync(path.join(folder, "dosbox.conf"));
let ci;
try {
    ci = await emulators.dosboxXNode([{ path: ownFolder + "/dosbox.conf", contents: new Uint8Array(conf) },
        ...driveFiles(drive, "")]);
} catch (error) {
    log(`DOSBox-X did not start: ${error}\n`);
    process.exit(2);
}

let console_text = "";
let ending = false;
ci.events().onMessage((type, ...args) => {
    if (type !== "log") log(`[${type}] ${args.join(" ")}\n`);
});
ci.events().onStdout(async (text) => {
    log(text);
    console_text += text;
    if (ending || !console_text.includes(endLine)) return;
    ending = true;
    const tree = await ci.fsTree();
    fs.rmSync(drive, { recursive: true, force: true });
    fs.mkdirSync(drive);
    await copyBack(ci, tree, "");
    await ci.exit();
    process.exit(0);
});
