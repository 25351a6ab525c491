#pragma once
// Makes the engine's classes known by qualified name and registers the run's executor and
// outputer with the session object factory; called once at start-up.
void RegisterEngineClasses();
