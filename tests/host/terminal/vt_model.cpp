#include "vt_model.h"

namespace vt {

Model::Model(int cols, int rows)
    : cols_(cols), rows_(rows), cells_(static_cast<size_t>(cols * rows)), bottom_(rows - 1)
{
}

void Model::ScrollUp(int top, int bottom)
{
    for (int r = top; r < bottom; ++r) {
        for (int c = 0; c < cols_; ++c) {
            cells_[r * cols_ + c] = cells_[(r + 1) * cols_ + c];
        }
    }
    for (int c = 0; c < cols_; ++c) {
        cells_[bottom * cols_ + c] = Cell{U' ', kDefault, bg_};  // bce
    }
}

void Model::ScrollDown(int top, int bottom)
{
    for (int r = bottom; r > top; --r) {
        for (int c = 0; c < cols_; ++c) {
            cells_[r * cols_ + c] = cells_[(r - 1) * cols_ + c];
        }
    }
    for (int c = 0; c < cols_; ++c) {
        cells_[top * cols_ + c] = Cell{U' ', kDefault, bg_};
    }
}

void Model::LineFeed()
{
    pendingWrap_ = false;
    if (row_ == bottom_) {
        ScrollUp(top_, bottom_);
    } else if (row_ < rows_ - 1) {
        ++row_;
    }
}

void Model::ReverseIndex()
{
    pendingWrap_ = false;
    if (row_ == top_) {
        ScrollDown(top_, bottom_);
    } else if (row_ > 0) {
        --row_;
    }
}

void Model::Put(char32_t c)
{
    if (pendingWrap_) {
        pendingWrap_ = false;
        col_         = 0;
        LineFeed();
    }
    cells_[row_ * cols_ + col_] = Cell{c, fg_, bg_};
    if (col_ == cols_ - 1) {
        pendingWrap_ = true;
    } else {
        ++col_;
    }
}

void Model::Sgr(const std::vector<int>& p)
{
    if (p.empty()) {
        fg_ = bg_ = kDefault;
        return;
    }
    for (size_t i = 0; i < p.size(); ++i) {
        int v = p[i];
        if (v == 0) {
            fg_ = bg_ = kDefault;
        } else if ((v == 38 || v == 48) && i + 1 < p.size()) {
            uint32_t& target = v == 38 ? fg_ : bg_;
            if (p[i + 1] == 2 && i + 4 < p.size()) {
                target = static_cast<uint32_t>(p[i + 2] << 16 | p[i + 3] << 8 | p[i + 4]);
                i += 4;
            } else if (p[i + 1] == 5 && i + 2 < p.size()) {
                target = static_cast<uint32_t>(p[i + 2]);
                i += 2;
            } else {
                unknown_ += "[sgr]";
                return;
            }
        } else {
            unknown_ += "[sgr " + std::to_string(v) + "]";
        }
    }
}

void Model::Csi(std::string_view params, char final)
{
    bool privateMode = !params.empty() && params[0] == '?';
    if (privateMode) {
        params.remove_prefix(1);
    }
    bool space = !params.empty() && params.back() == ' ';
    if (space) {
        params.remove_suffix(1);
    }
    std::vector<int> p;
    if (!params.empty()) {
        int v = 0;
        for (char c : params) {
            if (c == ';') {
                p.push_back(v);
                v = 0;
            } else {
                v = v * 10 + (c - '0');
            }
        }
        p.push_back(v);
    }
    auto arg = [&](size_t i, int def) { return i < p.size() && p[i] != 0 ? p[i] : def; };
    if (space && final == 'q') {
        return;  // cursor shape
    }
    if (privateMode) {
        if (!p.empty() && p[0] == 25 && (final == 'h' || final == 'l')) {
            cursorShown_ = final == 'h';
        } else if (!p.empty() && p[0] == 1049) {
            // alternate screen: the model is the alternate screen
        } else {
            unknown_ += "[?" + std::string(params) + final + "]";
        }
        return;
    }
    pendingWrap_ = false;
    switch (final) {
    case 'H':
        row_ = std::min(arg(0, 1), rows_) - 1;
        col_ = std::min(arg(1, 1), cols_) - 1;
        break;
    case 'm': Sgr(p); break;
    case 'J':
        if (arg(0, 0) == 2) {
            for (Cell& c : cells_) {
                c = Cell{U' ', kDefault, bg_};
            }
        } else {
            unknown_ += "[J]";
        }
        break;
    case 'K':
        for (int c = col_; c < cols_; ++c) {
            cells_[row_ * cols_ + c] = Cell{U' ', kDefault, bg_};
        }
        break;
    case 'r':
        top_    = arg(0, 1) - 1;
        bottom_ = std::min(arg(1, rows_), rows_) - 1;
        row_    = 0;
        col_    = 0;
        break;
    default: unknown_ += "[CSI " + std::string(params) + final + "]"; break;
    }
}

void Model::Feed(std::string_view bytes, bool raw8)
{
    std::string data = pending_ + std::string(bytes);
    pending_.clear();
    size_t i = 0;
    while (i < data.size()) {
        auto c = static_cast<uint8_t>(data[i]);
        if (c == 0x1B) {
            if (i + 1 >= data.size()) {
                pending_ = data.substr(i);
                return;
            }
            if (data[i + 1] == 'M') {
                ReverseIndex();
                i += 2;
                continue;
            }
            if (data[i + 1] != '[') {
                unknown_ += "[ESC ";
                unknown_ += data[i + 1];
                unknown_ += "]";
                i += 2;
                continue;
            }
            size_t j = i + 2;
            while (j < data.size() && !(data[j] >= 0x40 && data[j] <= 0x7E)) {
                ++j;
            }
            if (j >= data.size()) {
                pending_ = data.substr(i);
                return;
            }
            Csi(std::string_view(data).substr(i + 2, j - i - 2), data[j]);
            i = j + 1;
            continue;
        }
        if (c == '\n') {
            LineFeed();
        } else if (c == '\r') {
            col_         = 0;
            pendingWrap_ = false;
        } else if (c == 0x07) {
            ++bells_;
        } else if (c == 0x18) {
            // CAN: nothing to cancel here
        } else if (c < 0x20) {
            unknown_ += "[C0 " + std::to_string(c) + "]";
        } else if (c < 0x80 || raw8) {
            Put(c);
        } else {
            size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
            if (i + length > data.size()) {
                pending_ = data.substr(i);
                return;
            }
            char32_t u = c & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
            for (size_t k = 1; k < length; ++k) {
                u = u << 6 | (static_cast<uint8_t>(data[i + k]) & 0x3F);
            }
            Put(u);
            i += length;
            continue;
        }
        ++i;
    }
}

}  // namespace vt
