'use strict';
// The fuzzing worker: loads one reader and reads each input it is sent, answering whether the reader took
// it, refused it with one of its sentences, or failed some other way.
const { parentPort, workerData } = require('node:worker_threads');
const { READERS } = require('./readers.js');

const reader = READERS[workerData.reader];
const read = reader.load();
const refused = (error) => (reader.refuses ? reader.refuses(error)
  : !!reader.refusals && error instanceof Error && error.constructor === Error && reader.refusals.test(error.message));

parentPort.on('message', async ({ id, bytes }) => {
  try {
    await read(bytes);
    parentPort.postMessage({ id, outcome: 'read' });
  } catch (error) {
    const outcome = refused(error) ? 'refused' : 'fault';
    parentPort.postMessage({ id, outcome, message: String(error && error.message || error), stack: String(error && error.stack || '') });
  }
});
parentPort.postMessage({ ready: true });
