#!/usr/bin/env node
// The vantroc command: the UCI engine on standard input and output, or
// `vantroc bench`.
require('./vantroc.js');
