'use strict';
// Runs one reader over its seed files and then over seeded mutations of them, each input in a worker with
// a time limit and a memory limit: a hang or a run out of memory ends the worker, is counted as a fault
// and a fresh worker goes on. Failing inputs are written out so they can become fixtures.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Worker } = require('node:worker_threads');
const { READERS } = require('./readers.js');
const { mutate, seedOf } = require('./mutate.js');

const FOUND = path.join(os.tmpdir(), 'tarvel-fuzz');

class ReaderWorker {
  constructor(reader, memoryMb) {
    this.reader = reader;
    this.memoryMb = memoryMb;
    this.worker = null;
  }

  async start() {
    this.worker = new Worker(path.join(__dirname, 'worker.js'), {
      workerData: { reader: this.reader },
      resourceLimits: { maxOldGenerationSizeMb: this.memoryMb, maxYoungGenerationSizeMb: 64 },
      stdout: true,
      stderr: true,
    });
    this.worker.stdout.resume();
    this.worker.stderr.resume();
    await new Promise((resolve, reject) => {
      this.worker.once('message', resolve);
      this.worker.once('error', reject);
    });
  }

  // {outcome: 'read' | 'refused' | 'fault' | 'hang' | 'memory' | 'crash', message, ms}
  async read(bytes, limitMs) {
    if (!this.worker) await this.start();
    const worker = this.worker;
    const started = Date.now();
    const answer = await new Promise((resolve) => {
      const timer = setTimeout(() => resolve({ outcome: 'hang', message: 'no answer after ' + limitMs + ' ms' }), limitMs);
      const done = (value) => { clearTimeout(timer); worker.off('message', onMessage); worker.off('error', onError); worker.off('exit', onExit); resolve(value); };
      const onMessage = (m) => done(m);
      const onError = (e) => done({ outcome: e && e.code === 'ERR_WORKER_OUT_OF_MEMORY' ? 'memory' : 'crash', message: String(e && e.message) });
      const onExit = (code) => done({ outcome: 'crash', message: 'the worker ended with ' + code });
      worker.on('message', onMessage);
      worker.on('error', onError);
      worker.on('exit', onExit);
      worker.postMessage({ id: started, bytes });
    });
    answer.ms = Date.now() - started;
    if (answer.outcome === 'hang' || answer.outcome === 'memory' || answer.outcome === 'crash') await this.stop();
    return answer;
  }

  // A hang on a busy machine may be the machine: the input is tried once more in a fresh worker with four
  // times the time before it counts.
  async readConfirmed(bytes, limitMs) {
    const answer = await this.read(bytes, limitMs);
    return answer.outcome === 'hang' ? this.read(bytes, 4 * limitMs) : answer;
  }

  async stop() {
    if (this.worker) await this.worker.terminate().catch(() => {});
    this.worker = null;
  }
}

const FAULTS = new Set(['fault', 'hang', 'memory', 'crash']);

// Reads each seed file as it is, then `count` mutations. Returns the tally and the faults found.
// `seedFiles` caps how many seed files take part (spread evenly over them), for short runs.
async function fuzzReader(name, { count = 40, seed = 1, inputMs = 20000, memoryMb = 768, untilMs = Infinity, seedFiles = Infinity } = {}) {
  const reader = READERS[name];
  const all = reader.seeds();
  const files = all.filter((_, i) => i % Math.ceil(all.length / Math.min(seedFiles, all.length)) === 0);
  if (!files.length) throw new Error('no seed files for ' + name);
  const seedBytes = files.map((f) => new Uint8Array(fs.readFileSync(f)));
  const worker = new ReaderWorker(name, memoryMb);
  const tally = { reader: name, seeds: files.length, executions: 0, read: 0, refused: 0, faults: [], slowestMs: 0 };
  const started = Date.now();

  const record = async (label, bytes, answer) => {
    tally.executions++;
    tally.slowestMs = Math.max(tally.slowestMs, answer.ms);
    if (!FAULTS.has(answer.outcome)) {
      tally[answer.outcome]++;
      return;
    }
    fs.mkdirSync(FOUND, { recursive: true });
    const file = path.join(FOUND, name + '-' + tally.faults.length + '-' + seed + '.bin');
    fs.writeFileSync(file, bytes);
    tally.faults.push({ input: label, outcome: answer.outcome, message: answer.message, stack: answer.stack, file });
  };

  try {
    for (let k = 0; k < files.length; k++) {
      await record(path.basename(files[k]), seedBytes[k], await worker.readConfirmed(seedBytes[k], inputMs));
    }
    for (let i = 0; i < count && Date.now() - started < untilMs; i++) {
      const s = seedOf(seed, name, i);
      const k = s % files.length;
      const { bytes, steps } = await mutate(s, seedBytes[k], reader);
      const label = `input ${i} (seed ${seed}): ${path.basename(files[k])}, ${steps.join('; ')}`;
      await record(label, bytes, await worker.readConfirmed(bytes, inputMs));
    }
  } finally {
    await worker.stop();
  }
  tally.seconds = Math.round((Date.now() - started) / 100) / 10;
  return tally;
}

module.exports = { fuzzReader, FOUND };
