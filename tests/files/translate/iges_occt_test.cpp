// Our IGES output read by OpenCASCADE's IGES reader: every point entity is
// there, with the written coordinates, and transfers to a vertex.
#include <gtest/gtest.h>

#include <BRep_Tool.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESGeom_Point.hxx>
#include <Interface_CheckIterator.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>
#include <XSControl_WorkSession.hxx>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <vector>

#include "files/translate.h"
#include "tests/support/test_paths.h"

namespace {

using Point = std::array<double, 3>;

// The points are in the file's own unit, as they must stand in the IGES entities. The factor is
// used only for the transferred shapes, which the reader gives in millimetres.
struct Case {
  const char* fixture;
  int unitFlag;
  const char* unitName;
  double millimetresPerUnit;
  std::vector<Point> points;
};

const Case cases[] = {
    {"inch.vrn",
     1,
     "INCH",
     25.4,
     {{1.2345, -2.5, 10.0}, {-0.0625, 3.1416, -7.75}, {12.0, 0.0001, -0.0001}}},
    {"mm_options.vrn",
     2,
     "MM",
     1.0,
     {{31.356, -63.5, 254.0}, {-1.588, 79.797, -196.85}, {304.8, 0.003, -0.002}}},
};

// The tolerance grows with the scale, so it stays one ten-thousandth of a file unit. For an inch
// file compared in millimetres that is 0.00254.
void expectNear(const gp_XYZ& got, const Point& expected, double scale) {
  EXPECT_NEAR(got.X(), expected[0] * scale, 1e-4 * scale);
  EXPECT_NEAR(got.Y(), expected[1] * scale, 1e-4 * scale);
  EXPECT_NEAR(got.Z(), expected[2] * scale, 1e-4 * scale);
}

// The folder names make the input path longer than a Global record, so the
// file name's Hollerith string continues over several records.
QString deepInput(const QTemporaryDir& dir, const char* fixture) {
  // With 60 and 70 letters, the two names alone are longer than the 72 columns of data in an IGES
  // record.
  const QString folder = dir.filePath(QString(60, 'a') + "/" + QString(70, 'b'));
  // QFile::copy does not create missing folders, so the path has to exist first.
  QDir().mkpath(folder);
  const QString path = folder + "/" + fixture;
  QFile::copy(testsupport::dataPath(QString("files/translate/") + fixture), path);
  return path;
}

TEST(IgesReader, ReadsEveryPointOfOurFiles) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    QTemporaryDir dir;
    files::TranslateRequest request;
    request.inputPath = deepInput(dir, c.fixture);
    request.outputPath = dir.filePath("out.IGS");
    request.format = files::TranslateFormat::Iges;
    files::TranslateProgress progress;
    ASSERT_TRUE(files::translateDataFile(request, progress).ok());

    IGESControl_Reader reader;
    ASSERT_EQ(reader.ReadFile(QFile::encodeName(request.outputPath).constData()), IFSelect_RetDone);
    const Handle(IGESData_IGESModel) model = reader.IGESModel();
    EXPECT_TRUE(reader.WS()->ModelCheckList().IsEmpty(Standard_False));  // no warnings either

    const IGESData_GlobalSection& global = model->GlobalSection();
    EXPECT_EQ(global.UnitFlag(), c.unitFlag);
    EXPECT_STREQ(global.UnitName()->ToCString(), c.unitName);
    // Compares the whole path, so a piece lost or doubled where the string crosses from one record
    // to the next would show.
    EXPECT_EQ(QString::fromUtf8(global.FileName()->ToCString()), request.inputPath);

    // The counts must be equal, so the file holds no entities besides the points.
    ASSERT_EQ(model->NbEntities(), static_cast<Standard_Integer>(c.points.size()));
    for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
      // The reader counts entities from 1 and the expected points from 0. DownCast gives a null
      // handle for an entity of another type, which the next check catches before it is used.
      const Handle(IGESGeom_Point) point = Handle(IGESGeom_Point)::DownCast(model->Entity(i));
      ASSERT_FALSE(point.IsNull());
      expectNear(point->Value().XYZ(), c.points[static_cast<size_t>(i - 1)], 1.0);
    }

    // Transferred into the reader's millimetres.
    reader.SetReadVisible(Standard_False);
    EXPECT_EQ(reader.TransferRoots(), static_cast<Standard_Integer>(c.points.size()));
    ASSERT_EQ(reader.NbShapes(), static_cast<Standard_Integer>(c.points.size()));
    for (Standard_Integer i = 1; i <= reader.NbShapes(); ++i) {
      TopExp_Explorer vertex(reader.Shape(i), TopAbs_VERTEX);
      ASSERT_TRUE(vertex.More());
      // The expected values are scaled here: 1.2345 in the inch file becomes 31.3563, while 31.356
      // in the millimetre file stays as it is.
      expectNear(BRep_Tool::Pnt(TopoDS::Vertex(vertex.Current())).XYZ(),
                 c.points[static_cast<size_t>(i - 1)], c.millimetresPerUnit);
    }
  }
}

}  // namespace
