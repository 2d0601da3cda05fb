// The program-wide tables that exist before the program's entry routine runs
// and are released after it returns: set up in a fixed order, released in the
// reverse order. Each owner supplies its table's set-up and release in the
// list kept in Runner_ProgramTables.cpp.
#pragma once


struct ProgramTable {
    const char* name;
    void (*setUp)();   // null: nothing to do at program start
    void (*release)(); // null: nothing to do at exit
};

// The list, in set-up order.
const ProgramTable* ProgramTables_List(int* count);
void ProgramTables_SetUp();
// Releases what SetUp set up, last set up first; safe when nothing was set up.
void ProgramTables_Release();

// Sets the tables up for its lifetime (the program entry and tests).
class ProgramTablesScope {
public:
    ProgramTablesScope() { ProgramTables_SetUp(); }
    ~ProgramTablesScope() { ProgramTables_Release(); }
    ProgramTablesScope(const ProgramTablesScope&) = delete;
    ProgramTablesScope& operator=(const ProgramTablesScope&) = delete;
};
