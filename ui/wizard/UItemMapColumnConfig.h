#pragma once
// The columns of an item grid: where the item name, status, record count and destination
// are (0 when not set). The item-map controller of a session with several destinations sets
// them; the grid batch outputer reads them.
struct TItemMapColumnConfig {
    int ItemName = 0;
    int Status = 0;
    int RecordCount = 0;
    int Destination = 0;
};
