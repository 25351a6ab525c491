#pragma once
// Makes the PostgreSQL classes of the conversion side findable by qualified name (the date
// format parser). Called once at start-up with RegisterPostgresDBClasses.
void RegisterPostgresConvertClasses();
