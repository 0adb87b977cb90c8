import QtQuick
import Vellumora.Ui

// Chips that wrap onto further lines when the width runs out.
Flow {
    spacing: 8
}
