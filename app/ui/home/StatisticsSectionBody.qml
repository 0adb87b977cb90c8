import QtQuick
import Vellumora.Ui

// The content of one statistics section by its id. Sections whose content is drawn elsewhere
// (the charts, the reading figures, the goal) have no body here yet.
Loader {
    id: body

    required property StatisticsController controller
    property string sectionId
    property bool large: false

    objectName: "sectionBody_" + sectionId
    sourceComponent: sectionId === "operation_log" ? operationLog
                     : sectionId === "borrowed_statistics" ? borrowed
                     : sectionId === "loan_statistics" ? loans
                     : sectionId === "sales_statistics" ? sales
                     : null

    Component {
        id: operationLog
        OperationLogSection { controller: body.controller }
    }
    Component {
        id: borrowed
        BorrowedSection { controller: body.controller }
    }
    Component {
        id: loans
        LoanSection { controller: body.controller }
    }
    Component {
        id: sales
        SalesSection { controller: body.controller; large: body.large }
    }
}
