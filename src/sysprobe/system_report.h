#pragma once

#include <cstdint>

// The start-up report: processor class, Windows, DOS version and ANSI.SYS.
void ShowSystemReport();
int CpuClass();
bool WindowsPresent();
uint16_t WindowsVersion();
bool AnsiSysPresent();
