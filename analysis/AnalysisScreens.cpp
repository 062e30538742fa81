// The controller identifiers of the analysis screens.
#include "analysis/AnalysisScreens.h"

#include "analysis/AnalysesViewController.h"
#include "analysis/AnalysisKinds.h"
#include "analysis/CorrelationViewController.h"
#include "analysis/HypothesisTestViewController.h"
#include "analysis/RegressionViewController.h"
#include "analysis/TabSummarizeViewController.h"
#include "analysis/TwoWayTabController.h"
#include "analysis/VariableDetailViewController.h"
#include "model/Codes.h"
#include "platform/ui/ViewController.h"

// Registers the screens opened by controller identifier and adds the kinds the new-analysis
// chooser lists. Because add replaces a kind of the same title, running the kind registrations
// again leaves one kind per title.
void registerAnalysisScreens() {
    auto& registry = ui::ControllerRegistry::shared();
    registry.registerController("variableDetail",
                                [] { return std::make_shared<VariableDetailViewController>(); });
    // The correlation screen is reachable both by this identifier and through its kind below.
    registry.registerController("CorrelationViewController",
                                [] { return std::make_shared<CorrelationViewController>(); });
    // The kinds "New Analysis" offers, each with its screen.
    AnalysisKinds::shared().add({"Correlation", storedCode(AnalysisType::Correlation),
                                 storedCode(Distribution::Normal),
                                 [] { return std::make_shared<CorrelationViewController>(); }});
    registerRegressionKinds();
    // Both hypothesis-test kinds build the same controller. kindOf tells them apart only by
    // whether the stored distribution is binomial, so their stored distributions must fall on
    // different sides of that test.
    AnalysisKinds::shared().add({"Hypothesis Test of Means", storedCode(AnalysisType::HypothesisTest),
                                 storedCode(Distribution::MeansTTest),
                                 [] { return std::make_shared<HypothesisTestViewController>(); }});
    AnalysisKinds::shared().add({"Hypothesis Test of Proportions", storedCode(AnalysisType::HypothesisTest),
                                 storedCode(Distribution::Proportions),
                                 [] { return std::make_shared<HypothesisTestViewController>(); }});
    // This type is not split by distribution, so kindOf matches it by type alone, and the stored
    // Normal code only affects where it sorts.
    AnalysisKinds::shared().add({"Two way table", storedCode(AnalysisType::TwoWayTable),
                                 storedCode(Distribution::Normal),
                                 [] { return std::make_shared<TwoWayTabController>(); }});
    AnalysisKinds::shared().add({"Summaries by Group", storedCode(AnalysisType::GroupSummary),
                                 storedCode(Distribution::Normal),
                                 [] { return std::make_shared<TabSummarizeViewController>(); }});
    registry.registerController("AnalysesViewController",
                                [] { return std::make_shared<AnalysesViewController>(); });
}
