// Small files the flows upload.
import { Buffer } from 'node:buffer';

// A 1 x 1 PNG picture.
export const PNG = {
  name: 'dot.png',
  mimeType: 'image/png',
  buffer: Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==', 'base64'),
};

export const TEXT = { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('plain text') };
