#pragma once

#include <cstdint>

// The built-in pictures: crunched streams with their lengths, and where
// each is drawn (byte offsets into colour text memory).
struct CrunchedScreen {
    const uint8_t* data;
    uint16_t length;
};

extern const CrunchedScreen ExitScreen;
extern const CrunchedScreen DeleteConfirmBox;
extern const CrunchedScreen FileMaskBox;
extern const CrunchedScreen HelpScreen;
extern const CrunchedScreen BrowserScreen;
extern const CrunchedScreen AppTitleScreen;
extern const CrunchedScreen AppFormScreen;
extern const CrunchedScreen AppClosingScreen;

constexpr uint16_t kScreenTopLeft   = 0x0000;  // row 0, column 0
constexpr uint16_t kScreenBoxOffset = 0x0204;  // row 3, column 18: the two dialog boxes
constexpr uint16_t kScreenBelowPage = 0x0F00;  // row 24: help and browser before they slide up
