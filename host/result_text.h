// How the one-shot subcommands show a result: as text lines, as JSON fields, and on standard error.
#pragma once

#include <string>

#include "client/conditions.h"
#include "colour/uncertainty.h"
#include "colour/bins.h"
#include "json_object.h"

namespace calcframe::host {

JsonObject Units();

// The conditions of a call, as its JSON echoes them.
void AddConditions(JsonObject& o, const client::Conditions& c);

// One sample's inputs, status, result with its colorimetric purity and locus points (the purple-line
// point for a complementary result), and its explanation: "reason" for a failure, "warning" otherwise.
JsonObject SampleJson(const client::Conditions& c, double x, double y, const client::AbsoluteOutcome& o,
                      const std::string& explanation);

// The result's lines, colorimetric purity and locus points included (nothing for a failure).
void PrintResult(const client::Conditions& c, double x, double y, const client::AbsoluteOutcome& o);

// The sample's conformance to --region and its region in --classify's set, where they were asked for:
// as JSON members "region" and "classification", or as lines of text.
void AddConformance(JsonObject& o, const std::string& region, const std::string& classify, double x, double y);
void PrintConformance(const std::string& region, const std::string& classify, double x, double y);

// The sample's correlated colour temperature and Duv: the JSON member "cct", or a line of text.
void AddCct(JsonObject& o, double x, double y);
void PrintCct(double x, double y);

// A sample's bin: the JSON member "bin" ({"name", "margin"[, "nearEdge"]}, or null in none; nearEdge
// with a guard).
void AddBin(JsonObject& o, const colour::BinOutcome& bin, bool guard);

// The result's uncertainty `u` (and, with a region, the probability inside it from the same covariance):
// JSON members or lines.
void AddUncertainty(JsonObject& o, const colour::Uncertainty& u, double x, double y, const colour::XyCovariance& cov,
                    const colour::UncertaintyOptions& options, const std::string& region);
void PrintUncertainty(const colour::Uncertainty& u, double x, double y, const colour::XyCovariance& cov,
                      const colour::UncertaintyOptions& options, const std::string& region);

// A failure's reason (exit 1) or a warning (exit 0) on standard error.
int Report(const std::string& who, const client::AbsoluteOutcome& o, const std::string& explanation);

}  // namespace calcframe::host
