// Renders a scene's OBJ (with its MTL) and its converted glTF binary with the
// same camera in headless Chromium with three.js, and saves the pictures.
//   node render_scene.mjs SCENE_DIR OBJ_NAME GLB_NAME OUT_DIR
// Writes OUT_DIR/obj.png, glb.png, and two references that a faulty converter
// would resemble: obj_flipped.png (every texture upside down) and
// obj_inside_out.png (only back faces drawn). Chromium runs with a fresh
// profile and no network; files are served from disk through request routing.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, extname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const [sceneDir, objName, glbName, outDir] = process.argv.slice(2);
if (!outDir) {
    console.error('usage: node render_scene.mjs SCENE_DIR OBJ_NAME GLB_NAME OUT_DIR');
    process.exit(2);
}
const toolsDir = dirname(fileURLToPath(import.meta.url));
const threeDir = join(toolsDir, 'node_modules', 'three');
const origin = 'http://ovx.invalid';

const page_html = `<!doctype html><html><body style="margin:0">
<script type="importmap">
{"imports": {"three": "/three/build/three.module.js", "three/addons/": "/three/examples/jsm/"}}
</script>
<script type="module">
import * as THREE from 'three';
import { OBJLoader } from 'three/addons/loaders/OBJLoader.js';
import { MTLLoader } from 'three/addons/loaders/MTLLoader.js';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';

const width = 480, height = 360;
const renderer = new THREE.WebGLRenderer({ antialias: false, preserveDrawingBuffer: true });
renderer.setSize(width, height);
renderer.setClearColor(0x204060);
document.body.appendChild(renderer.domElement);

// Every surface is drawn unlit with its colour and texture, so that the two
// files differ in nothing but what the converter did to them.
function Unlit(object, side, flipTextures) {
    object.traverse((node) => {
        if (!node.isMesh) return;
        const materials = Array.isArray(node.material) ? node.material : [node.material];
        const unlit = materials.map((m) => {
            // A texture that never loaded is left out, as the converter leaves it out.
            const map = m.map && m.map.image ? m.map : null;
            if (map && flipTextures) { map.flipY = !map.flipY; map.needsUpdate = true; }
            return new THREE.MeshBasicMaterial({ color: m.color, map, side });
        });
        node.material = Array.isArray(node.material) ? unlit : unlit[0];
    });
    return object;
}

async function LoadObj(flipTextures, side) {
    const manager = new THREE.LoadingManager();
    const done = new Promise((resolve) => { manager.onLoad = resolve; });
    const materials = await new MTLLoader(manager).setPath('/scene/').loadAsync(window.objMtl);
    materials.preload();
    const object = await new OBJLoader(manager).setMaterials(materials).setPath('/scene/')
        .loadAsync(window.objName);
    await Promise.race([done, new Promise((r) => setTimeout(r, 5000))]);
    return Unlit(object, side, flipTextures);
}

async function LoadGlb() {
    const gltf = await new GLTFLoader().setPath('/scene/').loadAsync(window.glbName);
    return Unlit(gltf.scene, THREE.FrontSide, false);
}

// One camera for every picture, framing the OBJ from above and in front.
let camera = null;
function Frame(object) {
    const box = new THREE.Box3().setFromObject(object);
    const centre = box.getCenter(new THREE.Vector3());
    const radius = box.getSize(new THREE.Vector3()).length() / 2;
    camera = new THREE.PerspectiveCamera(45, width / height, radius / 100, radius * 100);
    const direction = new THREE.Vector3(0.55, 0.6, 1).normalize();
    camera.position.copy(centre).add(direction.multiplyScalar(radius * 2.4));
    camera.lookAt(centre);
}

window.renderPicture = async (kind) => {
    const side = kind === 'obj_inside_out' ? THREE.BackSide : THREE.FrontSide;
    const object = kind === 'glb' ? await LoadGlb() : await LoadObj(kind === 'obj_flipped', side);
    if (camera === null) Frame(object);
    const scene = new THREE.Scene();
    scene.add(object);
    renderer.render(scene, camera);
    return renderer.domElement.toDataURL('image/png');
};
window.ready = true;
</script></body></html>`;

const types = { '.js': 'text/javascript', '.html': 'text/html', '.png': 'image/png', '.bmp': 'image/bmp',
                '.jpg': 'image/jpeg', '.obj': 'text/plain', '.mtl': 'text/plain' };

const profile = mkdtempSync(join(tmpdir(), 'ovx-chromium-'));
const browserProcess = spawn('chromium', ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
    '--remote-debugging-port=0', 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
const exited = new Promise((resolve) => browserProcess.on('exit', resolve));
let status = 1;
try {
    const endpoint = await new Promise((resolvePromise, reject) => {
        let text = '';
        browserProcess.stderr.on('data', (data) => {
            text += data;
            const match = text.match(/DevTools listening on (ws:\/\/\S+)/);
            if (match) resolvePromise(match[1]);
        });
        browserProcess.on('exit', () => reject(new Error(`chromium exited: ${text}`)));
        setTimeout(() => reject(new Error(`chromium did not start: ${text}`)), 30000);
    });
    const browser = await chromium.connectOverCDP(endpoint);
    const context = browser.contexts()[0];
    const page = await context.newPage();
    page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
    await page.route(`${origin}/**`, async (route) => {
        const path = new URL(route.request().url()).pathname;
        let file = null;
        if (path === '/index.html') return route.fulfill({ contentType: 'text/html', body: page_html });
        if (path.startsWith('/three/')) file = resolve(threeDir, '.' + path.slice('/three'.length));
        if (path.startsWith('/scene/')) {
            file = resolve(sceneDir, decodeURIComponent(path.slice('/scene/'.length)));
        }
        try {
            const body = readFileSync(file);
            const contentType = types[extname(file).toLowerCase()] ?? 'application/octet-stream';
            return route.fulfill({ contentType, body });
        } catch {
            return route.fulfill({ status: 404, body: '' });
        }
    });
    await page.goto(`${origin}/index.html`);
    await page.waitForFunction(() => window.ready === true);
    await page.evaluate(([obj, mtl, glb]) => {
        window.objName = obj;
        window.objMtl = mtl;
        window.glbName = glb;
    }, [objName, objName.replace(/\.obj$/i, '.mtl'), glbName]);
    for (const kind of ['obj', 'glb', 'obj_flipped', 'obj_inside_out']) {
        const url = await page.evaluate((k) => window.renderPicture(k), kind);
        writeFileSync(join(outDir, `${kind}.png`), Buffer.from(url.split(',')[1], 'base64'));
    }
    await browser.close();
    status = 0;
} catch (error) {
    console.error(error.message);
} finally {
    // Chromium's helpers share its process group; end them all, then wait for
    // them to let go of the profile before removing it.
    try {
        process.kill(-browserProcess.pid, 'SIGTERM');
    } catch {
        browserProcess.kill();
    }
    await exited;
    try {
        rmSync(profile, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (error) {
        console.error(`cannot remove ${profile}: ${error.message}`);
    }
}
process.exit(status);
