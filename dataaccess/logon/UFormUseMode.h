#pragma once
// How a logon form is used.
enum TFormUseMode { fumConfig = 0, fumSingleLogon = 1, fumMultiLogon = 2, fumSwitchLogon = 3 };
