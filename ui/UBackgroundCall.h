#pragma once
// Work that can take long (a logon to a server that does not answer) on a thread of its own,
// while the window that started it stays live: it repaints and takes keys and clicks, so a
// Cancel can set the stop flag the work watches. RunInBackground returns once the work has
// ended and raises its exception again on the calling thread; the caller keeps its window
// from starting a second run meanwhile (disabled controls).
//
// A question the work must ask the user (an SSH host key) is put to the window thread with
// OnWindowThread, which waits for the answer; called on the window thread it just calls.
//
//   std::atomic<bool> stop{false};             // Cancel sets it
//   RunInBackground([&] { connection.Connect(&stop); });
#include <functional>

void RunInBackground(const std::function<void()>& work);
bool OnWindowThread(const std::function<bool()>& call);
