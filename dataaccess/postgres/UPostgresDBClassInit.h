#pragma once
// Makes the PostgreSQL classes of the database layer findable by qualified name: the
// provider, the dialect helper, the dictionary, the table creator and the logon option. Called once at
// start-up (and by tests), before any factory creates them; calling it again is harmless.
void RegisterPostgresDBClasses();
