#pragma once
// The pump of the long runs: conversion, download and SQL execution run on the GUI thread
// and let the window handle its pending events (repaints, the stop button) from time to time.
// Window code hands ProcessMessagesPump() to the engine's hooks:
//
//   executor.SetProcessMessages(ProcessMessagesPump());   // TConvertSessionExecutor
//   downloader.ProcessMessages = ProcessMessagesPump();   // TFileDownloader
//
// The command line hands nothing: the engine then calls nothing.
#include <functional>

// Runs the pending events once (never waits for new ones).
void ProcessMessages();
std::function<void()> ProcessMessagesPump();
