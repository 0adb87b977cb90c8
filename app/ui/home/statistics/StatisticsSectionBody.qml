import QtQuick
import Vellumora.Ui

// The content of one statistics section by its id.
Loader {
    id: body

    required property StatisticsController controller
    property string sectionId
    property bool large: false

    objectName: "sectionBody_" + sectionId
    sourceComponent: {
        switch (sectionId) {
        case "operation_log": return operationLog
        case "borrowed_statistics": return borrowed
        case "loan_statistics": return loans
        case "sales_statistics": return sales
        case "reading_habits": return readingHabits
        case "top_authors": return topAuthors
        case "publication_timeline": return timeline
        case "rating_by_group": return ratingByGroup
        case "shelf_statistics": return shelves
        case "collection_statistics": return collections
        case "reading_insights": return insights
        case "personal_records": return records
        case "monthly_progress": return monthly
        case "yearly_goal": return yearlyGoal
        default: return null
        }
    }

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
    Component {
        id: readingHabits
        ReadingHabitsSection { controller: body.controller }
    }
    Component {
        id: topAuthors
        TopAuthorsSection { controller: body.controller }
    }
    Component {
        id: timeline
        PublicationTimelineSection { controller: body.controller }
    }
    Component {
        id: ratingByGroup
        RatingByGroupSection { controller: body.controller }
    }
    Component {
        id: shelves
        ShelfSection { controller: body.controller }
    }
    Component {
        id: collections
        CollectionSection { controller: body.controller }
    }
    Component {
        id: insights
        ReadingInsightsSection { controller: body.controller }
    }
    Component {
        id: records
        PersonalRecordsSection { controller: body.controller }
    }
    Component {
        id: monthly
        MonthlyProgressSection { controller: body.controller }
    }
    Component {
        id: yearlyGoal
        YearlyGoalCard { controller: body.controller }
    }
}
