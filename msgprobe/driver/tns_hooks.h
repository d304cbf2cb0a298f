// The NonStop (TMF) global unit-of-work hooks. This platform has no TMF: each hook does
// nothing and returns 0; they are reached only when globalUowMode is 1, which the option
// parser never lets happen here.
#pragma once

#include "msgprobe/params/arg_param.h"

// Begins a global unit of work. Returns 0.
int TNSBeginTransaction(ArgParam *p);
// Commits the global unit of work. Returns 0.
int TNSEndTransaction(ArgParam *p);
// Backs the global unit of work out. Returns 0.
int TNSAbortTransaction(ArgParam *p);
// Joins a worker thread to the global unit of work. Returns 0.
int TNSResumeTransaction(ArgParam *p);
