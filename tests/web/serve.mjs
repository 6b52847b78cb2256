// A plain static server for the page folder, on loopback only: no special
// headers, as any web server would serve the page. /p/N/ is the folder with
// script N (from server.page(script)) put first in index.html's head: what a
// test or benchmark must run before the page's own scripts.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

// With precompressed, a file's .br or .gz is sent in its place to a
// browser that takes it, as a static server set up for them would.
export function serve(folder, { precompressed = false } = {}) {
  const dir = path.resolve(folder);
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const scripts = [];
  const server = http.createServer((req, res) => {
    const [, n, rest] = /^(?:\/p\/(\d+))?(\/.*)$/.exec(new URL(req.url, 'http://x').pathname);
    const file = path.join(dir, path.normalize(decodeURIComponent(rest)));
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' };
    if (n === undefined || path.basename(file) !== 'index.html') {
      const takes = req.headers['accept-encoding'] || '';
      const packed = precompressed && [['br', '.br'], ['gzip', '.gz']].find(([name, ext]) => takes.includes(name) && fs.existsSync(file + ext));
      const sent = packed ? file + packed[1] : file;
      if (packed) headers['Content-Encoding'] = packed[0];
      res.writeHead(200, { ...headers, 'Content-Length': fs.statSync(sent).size });
      return fs.createReadStream(sent).pipe(res);
    }
    res.writeHead(200, headers);
    res.end(fs.readFileSync(file, 'utf8').replace('<head>', `<head>\n<script>${scripts[n]}</script>`));
  });
  server.page = (script) => `/p/${scripts.push(script) - 1}`;
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}
