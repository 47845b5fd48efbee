// Draws VectorDrawable files with Android Studio's own preview renderer
// (VdPreview in the sdk-common jar), so that fidelity.py can hold Kestrin's
// output against a drawing that shares no code with our own VD-to-SVG step.
//
// A JVM starts far slower than it draws an icon, so one process serves many
// files. Requests come on standard input, one a line, fields split by tabs:
//
//     WIDTH <tab> HEIGHT <tab> INPUT.xml <tab> OUTPUT.png
//
// and each gets one line on standard output, "ok" or "error MESSAGE", in order.
//
// The picture is exactly WIDTH x HEIGHT pixels: the drawable's own
// android:width and android:height are replaced by that size in dp, as the
// rsvg judge stretches the viewport over the same pixels.
//
// Java2D moves every point of a path to a quarter pixel before it fills it:
// a one-pixel line on a pixel edge comes out as one solid row, where Android's
// Skia and rsvg draw two half-covered rows. Drawn SCALE times larger and
// averaged down, that move shrinks below what the scoring can see, and the
// judge weighs how the file is read, not how Java2D rounds.

import com.android.ide.common.vectordrawable.VdPreview;
import java.awt.image.BufferedImage;
import java.io.BufferedReader;
import java.io.File;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import javax.imageio.ImageIO;
import javax.xml.XMLConstants;
import javax.xml.parsers.DocumentBuilderFactory;
import org.w3c.dom.Document;
import org.w3c.dom.Element;

public final class VdRender {
  private static final String ANDROID = "http://schemas.android.com/apk/res/android";
  private static final int SCALE = 4;

  public static void main(String[] args) throws Exception {
    BufferedReader in =
        new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    PrintStream out = new PrintStream(System.out, false, StandardCharsets.UTF_8);
    // VdPreview may print warnings of its own; the answers must stay one per line.
    System.setOut(System.err);
    DocumentBuilderFactory factory = DocumentBuilderFactory.newInstance();
    factory.setNamespaceAware(true);
    // Kestrin never writes a DOCTYPE: one here is refused rather than followed.
    factory.setFeature("http://apache.org/xml/features/disallow-doctype-decl", true);
    factory.setFeature(XMLConstants.FEATURE_SECURE_PROCESSING, true);
    for (String line; (line = in.readLine()) != null; ) {
      String answer;
      try {
        answer = render(factory, line);
      } catch (Throwable e) { // one odd file must not end the other files' run
        answer = "error " + e.getClass().getSimpleName() + ": " + e.getMessage();
      }
      out.println(answer.replaceAll("\\s+", " ").trim());
      out.flush();
    }
  }

  private static String render(DocumentBuilderFactory factory, String line) throws Exception {
    String[] field = line.split("\t", -1);
    if (field.length != 4) {
      return "error expected WIDTH, HEIGHT, INPUT and OUTPUT split by tabs";
    }
    int width = Integer.parseInt(field[0]);
    int height = Integer.parseInt(field[1]);
    if (width < 1 || height < 1 || width > 4096 || height > 4096) {
      return "error the size must be from 1 x 1 to 4096 x 4096";
    }
    Document document = factory.newDocumentBuilder().parse(new File(field[2]));
    Element root = document.getDocumentElement();
    root.setAttributeNS(ANDROID, "android:width", width * SCALE + "dp");
    root.setAttributeNS(ANDROID, "android:height", height * SCALE + "dp");
    StringBuilder log = new StringBuilder();
    BufferedImage large =
        VdPreview.getPreviewFromVectorDocument(
            VdPreview.TargetSize.createFromMaxDimension(Math.max(width, height) * SCALE),
            document,
            log);
    if (large == null) {
      return "error " + (log.length() > 0 ? log : "VdPreview drew nothing");
    }
    if (large.getWidth() != width * SCALE || large.getHeight() != height * SCALE) {
      return "error VdPreview drew " + large.getWidth() + "x" + large.getHeight() + ", not "
          + width * SCALE + "x" + height * SCALE;
    }
    BufferedImage image = shrink(large, width, height);
    if (!ImageIO.write(image, "png", new File(field[3]))) {
      return "error no PNG writer";
    }
    return "ok";
  }

  /** Each pixel the mean of its SCALE x SCALE block, averaged premultiplied. */
  private static BufferedImage shrink(BufferedImage large, int width, int height) {
    BufferedImage small = new BufferedImage(width, height, BufferedImage.TYPE_INT_ARGB);
    int[] row = new int[width * SCALE * SCALE];
    for (int y = 0; y < height; y++) {
      large.getRGB(0, y * SCALE, width * SCALE, SCALE, row, 0, width * SCALE);
      for (int x = 0; x < width; x++) {
        long a = 0, r = 0, g = 0, b = 0;
        for (int dy = 0; dy < SCALE; dy++) {
          for (int dx = 0; dx < SCALE; dx++) {
            int argb = row[dy * width * SCALE + x * SCALE + dx];
            int alpha = argb >>> 24;
            a += alpha;
            r += ((argb >> 16) & 0xff) * alpha;
            g += ((argb >> 8) & 0xff) * alpha;
            b += (argb & 0xff) * alpha;
          }
        }
        int argb = 0;
        if (a > 0) {
          int n = SCALE * SCALE;
          argb = (int) ((a + n / 2) / n) << 24
              | (int) ((r + a / 2) / a) << 16
              | (int) ((g + a / 2) / a) << 8
              | (int) ((b + a / 2) / a);
        }
        small.setRGB(x, y, argb);
      }
    }
    return small;
  }
}
