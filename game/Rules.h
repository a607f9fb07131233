#pragma once

#include <string>

// The board is five theme rows by six columns. Every cell carries its number,
// row * 6 + column; column 0 holds the row's theme and columns 1..5 its prices.
// Everything the windows compute about the game follows from that number and
// from the tag of the verdict button the host clicks.
namespace game {

constexpr int Rows = 5;
constexpr int Columns = 6;
constexpr int PriceStep = 100;
constexpr int Players = 3;
constexpr int Verdicts = Players * 2;
// One question for each price of a row, and so of its theme.
constexpr int QuestionsPerRow = Columns - 1;
constexpr int Questions = Rows * QuestionsPerRow;

constexpr int cellNumber(int row, int column) { return row * Columns + column; }
constexpr int rowOf(int cell) { return cell / Columns; }
constexpr int columnOf(int cell) { return cell % Columns; }

constexpr bool isThemeCell(int cell) { return columnOf(cell) == 0; }
constexpr bool isPriceCell(int cell) { return !isThemeCell(cell); }

constexpr int price(int cell) { return columnOf(cell) * PriceStep; }
std::string priceCaption(int cell);

// "t<theme 1..5>v<column 1..5>.mht": the row counts from 1, the column is taken as it is.
std::string pageName(int cell);

// Verdict buttons come in pairs per player: an even tag is a right answer.
constexpr int verdictPlayer(int verdictTag) { return verdictTag / 2 + 1; }
constexpr bool verdictAdds(int verdictTag) { return verdictTag % 2 == 0; }

constexpr int scoreAfter(int oldScore, int verdictTag, int cell)
{
    return verdictAdds(verdictTag) ? oldScore + price(cell) : oldScore - price(cell);
}

} // namespace game
