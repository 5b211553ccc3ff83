#!/usr/bin/env python3
"""Bundles the web page into one self-contained file, and the same API as an ES module.

    bundle.py ENGINE_JS PAGE_DIR OUT_DIR

ENGINE_JS is emscripten's script (its .wasm beside it). Writes OUT_DIR/calcframe.html: the page with
the engine's script, the API and the page's script inline, the WebAssembly as base64 in a block the
browser does not run, the worker's script likewise (started from a blob), and a Content-Security-Policy
that allows exactly these scripts and style (by their SHA-256), WebAssembly and blob workers, and no
connection of any kind. And OUT_DIR/calcframe.mjs, the API for integrators as an ES module.
"""
import base64
import hashlib
import pathlib
import sys


def csp_hash(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def inline(text, what):
    if "</script" in text.lower() or "<!--" in text:
        sys.exit(f"bundle.py: {what} holds text that would end its <script> block")
    return text


def main():
    engine_js, page_dir, out_dir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    engine = inline(engine_js.read_text(), engine_js.name)
    wasm = base64.b64encode(engine_js.with_suffix(".wasm").read_bytes()).decode()
    api = inline((page_dir / "api.js").read_text(), "api.js")
    worker = inline((page_dir / "worker.js").read_text(), "worker.js")
    handles = inline((page_dir / "handles.js").read_text(), "handles.js")
    batch_panel = inline((page_dir / "batch_panel.js").read_text(), "batch_panel.js")
    page = inline((page_dir / "page.js").read_text(), "page.js")
    style = (page_dir / "page.css").read_text()
    csp = "; ".join([
        "default-src 'none'",
        "script-src " + " ".join(csp_hash(s) for s in (engine, api, handles, batch_panel, page)) + " 'wasm-unsafe-eval'",
        "style-src " + csp_hash(style),
        "img-src data: blob:",
        "worker-src blob:",
        "connect-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    html = (page_dir / "calcframe.html").read_text()
    for key, value in {"CSP": csp, "STYLE": style, "ENGINE": engine, "API": api, "HANDLES": handles,
                       "BATCH_PANEL": batch_panel, "PAGE": page, "WORKER": worker, "WASM": wasm}.items():
        marker = "{{" + key + "}}"
        if html.count(marker) != 1:
            sys.exit(f"bundle.py: calcframe.html must hold {marker} once")
        html = html.replace(marker, value)
    (out_dir / "calcframe.html").write_text(html)

    module = "\n".join([
        "// calcframe in the browser, as an ES module: `import calcframe from './calcframe.mjs';",
        "// await calcframe.ready;` then calcframe.absolute(x, y, options) and the rest (docs/web.md).",
        engine,
        api,
        f'const wasmBase64 = "{wasm}";',
        "const wasmBytes = Uint8Array.from(atob(wasmBase64), (c) => c.charCodeAt(0));",
        "const calcframe = makeCalcframe(CalcFrameEngine, wasmBytes);",
        "export { calcframe, makeCalcframe, CalcFrameEngine };",
        "export default calcframe;",
        "",
    ])
    (out_dir / "calcframe.mjs").write_text(module)


if __name__ == "__main__":
    main()
